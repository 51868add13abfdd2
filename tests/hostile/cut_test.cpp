// A controller reset in the middle of its reply: the two-port example reply cut off after each
// of its bytes. The pass prints exactly the lines that the bytes before the cut make (a device
// read that got some of its payload reports a short read when the inter-byte timer runs out)
// and then waits until the watchdog ends it. Each cut is a test of its own, since each waits
// out the watchdog.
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

std::string example() {
  return testsupport::tool_path("SENSORSIM_EXAMPLES") + "/example.reply";
}

class CutReply : public testing::TestWithParam<std::tuple<int, Build>> {};

TEST_P(CutReply, EndsWithTheWatchdogAfterTheLinesItsBytesMake) {
  const auto& [cut, build] = GetParam();
  testsupport::Outcome r = run_reader(build, {"--cut", std::to_string(cut), example()});
  const testsupport::Pass pass = testsupport::cut_after(testsupport::example_reply(), cut);
  ASSERT_TRUE(pass.watchdog);
  EXPECT_EQ(r.out, testsupport::report(pass, build.verbose));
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

// The records that the cases cut are those of the example's bytes; cut at the reply's own
// length, nothing is cut: the whole report, and a normal end.
TEST(CutReply, AtTheReplysLengthCutsNothing) {
  const testsupport::Pass whole = testsupport::pass_of(testsupport::example_reply());
  testsupport::Outcome sent =
      testsupport::run({testsupport::tool_path("SENSORSIM"), "--print-reply", example()});
  ASSERT_EQ(sent.out, testsupport::bytes_of(whole.records));
  ASSERT_EQ(sent.out.size(), static_cast<size_t>(kReplySize));
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    testsupport::Outcome r = run_reader(build, {"--cut", std::to_string(kReplySize), example()});
    EXPECT_EQ(r.out, testsupport::report(whole, build.verbose));
    EXPECT_EQ(r.status, 0);
    expect_clean_end(r, build);
  }
}

}  // namespace
}  // namespace hostile
