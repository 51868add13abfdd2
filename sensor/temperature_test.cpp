// The temperature device: the register conversion, and the report lines of every read outcome
// in the build this test is compiled for, against the expected-report builder's.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "expected_report.h"
#include "report.h"
#include "temperature.h"

namespace {

using testsupport::DeviceRead;
using testsupport::LineEnd;

// Conversions are compared as "%f" text, the format of the text report, which also tells -0.0 from
// 0.0 where == would not. A table checks chosen registers, a sweep checks range and step for all
// 65536, and the getTemp cases run one read each over a fake line, checking both the printed
// report and the returned value.
std::string value_line(float value) {
  char line[64];
  snprintf(line, sizeof line, "%f", static_cast<double>(value));
  return line;
}

TEST(ConvertTemp, RegisterToDegrees) {
  struct Case {
    uint8_t low, high;
    const char* line;
  };
  // For bytes 90 FC the register is 0xFC90; negated it is 0x0370, or 880 sixteenths, so -55. Only
  // the low 11 bits count: 0x0800 gives 0, and 0x8001 negates to 0x7FFF, masked to 0x7FF, so
  // -127.9375.
  const Case cases[] = {
      {0x91, 0x01, "25.062500"},   {0x08, 0x00, "0.500000"},   {0x00, 0x00, "0.000000"},
      {0x50, 0x05, "85.000000"},   {0xD0, 0x07, "125.000000"}, {0xFF, 0x07, "127.937500"},
      {0x00, 0x08, "0.000000"},    {0xFF, 0x7F, "127.937500"}, {0xF8, 0xFF, "-0.500000"},
      {0xFF, 0xFF, "-0.062500"},   {0x6F, 0xFE, "-25.062500"}, {0x90, 0xFC, "-55.000000"},
      {0x01, 0x80, "-127.937500"}, {0x00, 0xF8, "-0.000000"},  {0x00, 0x80, "-0.000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_line(convert_temp(c.low, c.high)), c.line)
        << std::hex << "bytes " << int{c.low} << " " << int{c.high};
  }
  EXPECT_TRUE(std::signbit(convert_temp(0x00, 0x80)));
}

TEST(ConvertTemp, EveryRegisterIsASixteenthWithinRange) {
  for (int raw = 0; raw < 65536; ++raw) {
    float value = convert_temp(raw & 0xFF, raw >> 8);
    ASSERT_LE(std::fabs(value), 127.9375f) << raw;
    // Multiplying by 16 is exact in binary floating point, so a plain equality is enough here.
    ASSERT_EQ(value * 16, std::round(value * 16)) << raw;
  }
}

// Each outcome's report lines, and the temperature that getTemp gives the record's humidity
// devices: the register's, or the reference temperature without a complete read.
TEST(GetTemp, EveryOutcome) {
  struct Case {
    const char* name;
    DeviceRead read;  // its bytes are the line's
    float value;
    LineEnd end = LineEnd::kWriterGone;
  };
  const Case cases[] = {
      {"complete", testsupport::read_of('T', "91 01 4b 46 7f ff 0f 10 99"), 25.0625f},
      {"negative", testsupport::read_of('T', "6f fe 00 00 00 00 00 00 00"), -25.0625f},
      {"short", testsupport::read_of('T', "91 01 02 03"), testsupport::kReferenceTemperature},
      {"missing", testsupport::missing('T'), testsupport::kReferenceTemperature},
      {"serial error", testsupport::serial_error('T'), testsupport::kReferenceTemperature,
       LineEnd::kNothingYet},
  };
  for (const Case& c : cases) {
    float value = 0;
    EXPECT_EQ(
        testsupport::stdout_of_read(c.read.bytes, c.end, [&](int fd) { value = getTemp(fd); }),
        testsupport::read_report(c.read, kVerbose))
        << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

}  // namespace
