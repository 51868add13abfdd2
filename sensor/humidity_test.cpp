// The humidity device: the count's conversion with its temperature correction (a pure
// function: it prints nothing), and the report lines of every read outcome in the build this
// test is compiled for, against the expected-report builder's.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "expected_report.h"
#include "humidity.h"
#include "report.h"

namespace {

using testsupport::DeviceRead;
using testsupport::LineEnd;

TEST(ConvertHumid, CountAndTemperatureToPercent) {
  struct Case {
    uint8_t low, high;
    float temperature;
    const char* line;
  };
  const Case cases[] = {
      {0x00, 0x02, 25.0f, "54.762741"},  {0x00, 0x02, 0.0f, "51.958656"},
      {0x00, 0x02, -10.0f, "50.915813"}, {0x00, 0x02, 85.0f, "62.911133"},
      {0xA0, 0x00, 25.0f, "0.746407"},   {0x9B, 0x00, 25.0f, "-0.020870"},
      {0x9C, 0x00, 25.0f, "0.132586"},   {0x20, 0x03, 25.0f, "98.957924"},
      {0xFF, 0x03, 25.0f, "133.178497"}, {0x00, 0x00, 25.0f, "-23.806471"},
  };
  for (const Case& c : cases) {
    char line[64];
    snprintf(line, sizeof line, "%f",
             static_cast<double>(convert_humid(c.low, c.high, c.temperature)));
    EXPECT_EQ(line, std::string(c.line))
        << std::hex << "bytes " << int{c.low} << " " << int{c.high} << " at " << c.temperature;
  }
}

TEST(GetHumid, EveryOutcome) {
  struct Case {
    const char* name;
    DeviceRead read;  // its bytes are the line's
    LineEnd end = LineEnd::kWriterGone;
    float temperature = 25.0f;
  };
  const Case cases[] = {
      {"complete", testsupport::humidity(512)},
      {"complete at -10 C", testsupport::humidity(512), LineEnd::kWriterGone, -10.0f},
      {"short", testsupport::read_of('H', "05")},
      {"missing", testsupport::missing('H')},
      {"serial error", testsupport::serial_error('H'), LineEnd::kNothingYet},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::stdout_of_read(c.read.bytes, c.end,
                                          [&](int fd) { getHumid(fd, c.temperature); }),
              testsupport::read_report(c.read, kVerbose, c.temperature))
        << c.name;
  }
}

}  // namespace
