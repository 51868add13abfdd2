// A controller reset in the middle of its reply: the two-port example reply cut off after each
// of its 28 bytes. The pass prints exactly the lines that the bytes before the cut make (a
// device read that got some of its payload reports a short read when the inter-byte timer
// runs out) and then waits until the watchdog ends it. Each cut is a test of its own, since
// each waits out the watchdog.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "hostile.h"

namespace hostile {
namespace {

// sim/examples/example.reply, 28 bytes:
//   0..4   port 1: 01 02 "TH" 00          5..13  temperature payload   14..15 humidity payload
//   16..19 port 2: splitter 02 01 "S" 02  20..23 sub-port 1: 01 01 "F" 00
//   24..25 flood payload                  26..27 sub-port 2: 02 00 (no devices)
constexpr int kReplySize = 28;
const char kTemperature[] = "91 01 4b 46 7f ff 0f 10 56";

struct Lines {
  std::string plain, verbose;
};
Lines operator+(const Lines& a, const Lines& b) {
  return {a.plain + b.plain, a.verbose + b.verbose};
}

// What each step of the reply prints once its bytes are in.
const Lines kPort1Header{"1\n2\nTH\n", "Port:1\n#devices:2\nformat:TH\n"};
const Lines kTemperatureLines{"25.062500\n",
                              std::string("9 bytes read:'") + kTemperature + "'\n25.062500\n"};
const Lines kHumidityLines{"54.770130\n\n", "2 bytes read:'00 02'\nRaw Humid:512\n54.770130\n\n"};
const Lines kSplitterLine{"", "Port:2 -- Splitter with 2 active ports\n"};
const Lines kSubport1Header{"1\n1\nF\n", "Port:1\n#devices:1\nformat:F\n"};
const Lines kFloodLines{"512\n\n", "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n"};

// A temperature read that got only its first `count` bytes; the rest of the buffer shows 00.
Lines short_temperature(int count) {
  std::string shown = std::string(kTemperature).substr(0, 3 * count - 1);
  for (int i = count; i < 9; ++i) shown += " 00";
  std::string outcome = "ERROR_BYTECOUNT:" + std::to_string(count) + " assumed 9\n";
  return {outcome, std::to_string(count) + " bytes read:'" + shown + "'\n" + outcome};
}

// The report of a reply cut after `cut` bytes, before the watchdog line.
Lines lines_before(int cut) {
  Lines lines;
  if (cut < 5)
    return lines;  // port 1's framing is incomplete: nothing is printed
  lines = kPort1Header;
  if (cut < 14)
    return cut == 5 ? lines : lines + short_temperature(cut - 5);
  lines = lines + kTemperatureLines;
  if (cut == 14)
    return lines;
  if (cut == 15) {
    // One humidity byte (00): a short read, and port 1's record is closed.
    return lines + Lines{"ERROR_BYTECOUNT:1 assumed 2\n\n",
                         "1 bytes read:'00 00'\nERROR_BYTECOUNT:1 assumed 2\n\n"};
  }
  lines = lines + kHumidityLines;
  if (cut < 20)
    return lines;  // port 2's framing is incomplete
  lines = lines + kSplitterLine;
  if (cut < 24)
    return lines;  // sub-port 1's framing is incomplete
  lines = lines + kSubport1Header;
  if (cut == 24)
    return lines;
  if (cut == 25) {
    // One flood byte (00); the verbose raw-bytes line shows the high byte first.
    return lines + Lines{"ERROR_BYTECOUNT:1 assumed 2\n\n",
                         "1 bytes read:'00 00'\nERROR_BYTECOUNT:1 assumed 2\n0.000000 of 3.3v\n\n"};
  }
  // Sub-port 2's record is two bytes, so 26 and 27 bytes print the same.
  return lines + kFloodLines;
}

class CutReply : public testing::TestWithParam<std::tuple<int, Build>> {};

TEST_P(CutReply, EndsWithTheWatchdogAfterTheLinesItsBytesMake) {
  const auto& [cut, build] = GetParam();
  const std::string reply = testsupport::tool_path("SENSORSIM_EXAMPLES") + "/example.reply";
  testsupport::Outcome r = run_reader(build, {"--cut", std::to_string(cut), reply});
  const Lines lines = lines_before(cut);
  EXPECT_EQ(r.out, build.verbose ? kVerboseStart + lines.verbose + kWatchdogLine
                                 : lines.plain + kWatchdogLine);
  EXPECT_EQ(r.status, 255);
  expect_clean_end(r, build);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutReply,
                         testing::Combine(testing::Range(0, kReplySize),
                                          testing::ValuesIn(kBuilds)),
                         [](const auto& info) {
                           char name[32];
                           std::snprintf(name, sizeof name, "after_%02d_bytes_%s",
                                         std::get<0>(info.param), std::get<1>(info.param).name);
                           return std::string(name);
                         });

// The same cut at the reply's own length cuts nothing: the whole report, and a normal end.
TEST(CutReply, AtTheReplysLengthCutsNothing) {
  const std::string reply = testsupport::tool_path("SENSORSIM_EXAMPLES") + "/example.reply";
  const Lines whole = lines_before(kReplySize);
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    testsupport::Outcome r = run_reader(build, {"--cut", std::to_string(kReplySize), reply});
    EXPECT_EQ(r.out, build.verbose ? kVerboseStart + whole.verbose : whole.plain);
    EXPECT_EQ(r.status, 0);
    expect_clean_end(r, build);
  }
}

}  // namespace
}  // namespace hostile
