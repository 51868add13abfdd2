// The temperature device: the register conversion, and the report lines of every read outcome
// in the build this test is compiled for.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "report.h"
#include "temperature.h"

namespace {

using testsupport::LineCase;
using testsupport::LineEnd;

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
    ASSERT_EQ(value * 16, std::round(value * 16)) << raw;
  }
}

TEST(GetTemp, EveryOutcome) {
  const LineCase cases[] = {
      {"complete", std::string("\x91\x01\x4b\x46\x7f\xff\x0f\x10\x99", 9), LineEnd::kWriterGone,
       "25.062500\n", "9 bytes read:'91 01 4b 46 7f ff 0f 10 99'\n25.062500\n"},
      {"negative", std::string("\x6f\xfe\0\0\0\0\0\0\0", 9), LineEnd::kWriterGone, "-25.062500\n",
       "9 bytes read:'6f fe 00 00 00 00 00 00 00'\n-25.062500\n"},
      {"short", "\x91\x01\x02\x03", LineEnd::kWriterGone, "ERROR_BYTECOUNT:4 assumed 9\n",
       "4 bytes read:'91 01 02 03 00 00 00 00 00'\nERROR_BYTECOUNT:4 assumed 9\n"},
      {"missing", "", LineEnd::kWriterGone, "ERROR_MISSING\n",
       "0 bytes read:'00 00 00 00 00 00 00 00 00'\nERROR_MISSING\n"},
      {"serial error", "", LineEnd::kNothingYet, "ERROR_SERIAL\n",
       "-1 bytes read:'00 00 00 00 00 00 00 00 00'\nERROR_SERIAL\n"},
  };
  for (const LineCase& c : cases) {
    float value = 0;
    EXPECT_EQ(testsupport::stdout_of_read(c, [&](int fd) { value = getTemp(fd); }),
              c.report(kVerbose))
        << c.name;
    float expected_value = c.bytes.size() == 9 ? convert_temp(c.bytes[0], c.bytes[1]) : 25.0f;
    EXPECT_EQ(value, expected_value) << c.name;
  }
}

}  // namespace
