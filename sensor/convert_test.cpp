// Conversions of the device payloads and the speed table, checked against the printed
// value lines they lead to.
#include <termios.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "humidity.h"
#include "serial_line.h"
#include "temperature.h"

namespace {

// Comparing printed text checks all six decimals and tells "-0.000000" from "0.000000", which a
// comparison of floats would treat as equal.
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
  // Low byte first, in sixteenths of a degree: 91 01 is 0x0191 = 401, or 25.0625. Bits 11 to 14
  // add nothing to a positive value, so 0x0800 gives 0 and 0x7FFF the same as 0x07FF.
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
  // Needs signbit because -0.0 == 0.0 is true.
  EXPECT_TRUE(std::signbit(convert_temp(0x00, 0x80)));
}

TEST(ConvertTemp, EveryRegisterIsASixteenthWithinRange) {
  // Covers all 65536 registers. The bound is 2047 / 16, and scaling a float by 16 is exact, so the
  // rounding check allows no tolerance.
  for (int raw = 0; raw < 65536; ++raw) {
    float value = convert_temp(raw & 0xFF, raw >> 8);
    ASSERT_LE(std::fabs(value), 127.9375f) << raw;
    ASSERT_EQ(value * 16, std::round(value * 16)) << raw;
  }
}

TEST(ConvertHumid, CountAndTemperatureToPercent) {
  struct Case {
    uint8_t low, high;
    float temperature;
    const char* line;
  };
  // Counts 0x9B and 0x9C (155 and 156) lie on either side of the offset 0.1515 * 1024 = 155.1, so
  // the sign changes between them. The first and last counts of the range show that results below
  // 0 and above 100 are kept. The rows for count 512 vary the temperature alone.
  const Case cases[] = {
      {0x00, 0x02, 25.0f, "54.762741"},  {0x00, 0x02, 0.0f, "51.958656"},
      {0x00, 0x02, -10.0f, "50.915813"}, {0x00, 0x02, 85.0f, "62.911133"},
      {0xA0, 0x00, 25.0f, "0.746407"},   {0x9B, 0x00, 25.0f, "-0.020870"},
      {0x9C, 0x00, 25.0f, "0.132586"},   {0x20, 0x03, 25.0f, "98.957924"},
      {0xFF, 0x03, 25.0f, "133.178497"}, {0x00, 0x00, 25.0f, "-23.806471"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_line(convert_humid(c.low, c.high, c.temperature)), c.line)
        << std::hex << "bytes " << int{c.low} << " " << int{c.high} << " at " << c.temperature;
  }
}

TEST(BaudNumber, EverySpeedCodeHasItsRate) {
  struct Case {
    speed_t code;
    int baud;
  };
  // A speed_t is a code that need not equal its rate: on Linux B9600 is 13.
  const Case cases[] = {
      {B0, 0},           {B50, 50},           {B75, 75},         {B110, 110},
      {B134, 134},       {B150, 150},         {B200, 200},       {B300, 300},
      {B600, 600},       {B1200, 1200},       {B1800, 1800},     {B2400, 2400},
      {B4800, 4800},     {B9600, 9600},       {B19200, 19200},   {B38400, 38400},
      {B57600, 57600},   {B115200, 115200},   {B230400, 230400}, {B460800, 460800},
      {B921600, 921600}, {B4000000, 4000000},
  };
  for (const Case& c : cases) EXPECT_EQ(baud_number(c.code), c.baud) << c.baud;
}

TEST(BaudNumber, NoSpeedCodeIsMinusOne) {
  // The result for an unknown code has to differ from 0, which is the rate of B0.
  EXPECT_EQ(baud_number(static_cast<speed_t>(-1)), -1);
  EXPECT_EQ(baud_number(static_cast<speed_t>(0x7fff)), -1);
}

}  // namespace
