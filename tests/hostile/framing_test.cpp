// Malformed framing that needs the real line: a splitter that announces more sub-ports than
// follow waits for the rest until the watchdog ends the pass. Each report is compared whole, in
// both builds. (Framing that a pipe can show is the unit test of the port records.)
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostile.h"

namespace hostile {
namespace {

struct Case {
  std::string name;
  std::string reply;
  std::string plain, verbose;  // the verbose report without kVerboseStart
  int status = 0;
};

std::vector<Case> cases() {
  // Port 1's splitter announces 5 sub-ports; only 2 records follow (port 2's among them), and
  // the wait for the third ends with the watchdog.
  return {{"splitter_announcing_more_subports_than_follow",
           std::string{1, 1, 'S', 5, 1, 1, 'F', 0, 5, 0, 2, 0}, "1\n1\nF\n5\n\n" + kWatchdogLine,
           "Port:1 -- Splitter with 5 active ports\nPort:1\n#devices:1\nformat:F\n"
           "2 bytes read:'00 05'\n5\n0.016113 of 3.3v\n\n" +
               kWatchdogLine,
           255}};
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Framing : public ScratchTest, public testing::WithParamInterface<std::tuple<Case, Build>> {};

TEST_P(Framing, ReportIsExact) {
  const auto& [c, build] = GetParam();
  testsupport::Outcome r = run_reader(build, {file("reply", script_of(c.reply))});
  EXPECT_EQ(r.out, build.verbose ? kVerboseStart + c.verbose : c.plain);
  EXPECT_EQ(r.status, c.status);
  expect_clean_end(r, build);
}

INSTANTIATE_TEST_SUITE_P(Replies, Framing,
                         testing::Combine(testing::ValuesIn(cases()), testing::ValuesIn(kBuilds)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace hostile
