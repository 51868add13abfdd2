// The flood device: the count of a payload and its volts, and the report lines of every read
// outcome in the build this test is compiled for, against the expected-report builder's.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "c_library.h"
#include "captured.h"
#include "expected_report.h"
#include "flood.h"
#include "report.h"

namespace {

using testsupport::DeviceRead;
using testsupport::LineEnd;

// A payload's count, low byte first, and its volts, count * 3.3 / 1024, which the verbose
// build prints: the builder's lines hold this count and these volts, and the reader prints
// those lines.
TEST(GetFlood, CountsAndVolts) {
  struct Case {
    uint8_t low, high;
    int count;
    const char* volts;
  };
  const Case cases[] = {
      {0x00, 0x02, 512, "1.650000"},  {0xff, 0x03, 1023, "3.296777"},
      {0x00, 0x04, 1024, "3.300000"}, {0x01, 0x00, 1, "0.003223"},
      {0x00, 0x00, 0, "0.000000"},    {0xff, 0xff, 65535, "211.196777"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::flood_volts(c.count), c.volts) << c.count;
    const std::string bytes = {static_cast<char>(c.low), static_cast<char>(c.high)};
    EXPECT_EQ(testsupport::stdout_of_read(bytes, LineEnd::kWriterGone, getFlood),
              testsupport::read_report(testsupport::flood(c.count), kVerbose))
        << c.count;
  }
}

TEST(GetFlood, EveryOutcome) {
  struct Case {
    const char* name;
    DeviceRead read;  // its bytes are the line's
    LineEnd end = LineEnd::kWriterGone;
  };
  const Case cases[] = {
      {"complete", testsupport::flood(512)},
      {"short", testsupport::read_of('F', "05")},
      {"missing", testsupport::missing('F')},
      {"serial error", testsupport::serial_error('F'), LineEnd::kNothingYet},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::stdout_of_read(c.read.bytes, c.end, getFlood),
              testsupport::read_report(c.read, kVerbose))
        << c.name;
  }
}

}  // namespace
