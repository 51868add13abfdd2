// The humidity device: the count's conversion with its temperature correction (a pure
// function: it prints nothing), and the report lines of every read outcome in the build this
// test is compiled for.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "humidity.h"
#include "report.h"

namespace {

using testsupport::LineCase;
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
  const LineCase cases[] = {
      {"complete", std::string("\x00\x02", 2), LineEnd::kWriterGone, "54.762741\n",
       "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n"},
      {"short", "\x05", LineEnd::kWriterGone, "ERROR_BYTECOUNT:1 assumed 2\n",
       "1 bytes read:'05 00'\nERROR_BYTECOUNT:1 assumed 2\n"},
      {"missing", "", LineEnd::kWriterGone, "ERROR_MISSING\n",
       "0 bytes read:'00 00'\nERROR_MISSING\n"},
      {"serial error", "", LineEnd::kNothingYet, "ERROR_SERIAL\n",
       "-1 bytes read:'00 00'\nERROR_SERIAL\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(testsupport::stdout_of_read(c, [](int fd) { getHumid(fd, 25.0f); }),
              c.report(kVerbose))
        << c.name;
  }
  const LineCase cold{"complete at -10 C", std::string("\x00\x02", 2), LineEnd::kWriterGone,
                      "50.915813\n", "2 bytes read:'00 02'\nRaw Humid:512\n50.915813\n"};
  EXPECT_EQ(testsupport::stdout_of_read(cold, [](int fd) { getHumid(fd, -10.0f); }),
            cold.report(kVerbose));
}

}  // namespace
