// sensorpoll-metrics end to end where only the metrics build says something: that promtool is
// there to check its documents, and a line that another pass holds past the wait. Its
// documents for every reply of the reader suite are that suite's (tests/reader/reader_test.cpp
// runs each case on all three builds, each document checked by promtool); its publishing with
// --output is publish_test's.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_metrics.h"
#include "files.h"
#include "metrics_check.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace {

using namespace testsupport;

TEST(Promtool, IsThereInCI) {
  if (!promtool().empty())
    return;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true")
    FAIL() << "promtool (Debian's prometheus package) is missing: the documents go unchecked";
  GTEST_SKIP() << "promtool not found: the documents are not checked by it";
}

// A line that another pass holds past the wait: the document says line_busy, and nothing is
// written to the line. The shell holds the line locked on a descriptor that the reader
// inherits, so that the lock is the reader's own open's match and goes when the reader ends.
using LineBusy = ScratchTest;

TEST_F(LineBusy, TheDocumentSaysSo) {
  const std::string log = path("log");
  std::vector<std::string> argv =
      reader_command(kMetrics, {"--log", log, tool_path("SENSORSIM_EXAMPLES") + "/example.reply"});
  auto command = std::find(argv.begin(), argv.end(), "--") + 1;
  argv.insert(command,
              {"sh", "-c", "exec 9<\"$0\" && flock -x 9 && exec \"$@\"", device_under_test()});

  const double started = unix_now();
  Outcome outcome = run(argv);

  EXPECT_EQ(clock_masked(outcome.out, outcome, started),
            metrics_document(Pass{}, MetricsEnd{.line_busy = true}));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(read_file(log), "received\nexit 255\n");
  expect_promtool_accepts(outcome.out);
}

}  // namespace
