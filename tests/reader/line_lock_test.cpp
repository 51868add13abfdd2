// One line, one pass at a time: readers that meet on one simulated line, started together, one
// killed in the middle of its pass, one that finds the line held for good, and a runner ended by
// a signal during a run and started again as an init system respawns it. Every report that
// comes out must be the whole report of a pass that had the line to itself.
//
// The readers run in one shell inside the simulated controller's namespace. The shell waits
// for the controller's log to show a request before it starts the next reader, so that each
// case meets the first pass in the middle of its reply, whatever the machine's speed.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "files.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace {

using testsupport::Build;
using testsupport::kReaderSettings;

// The shell's helpers: await TEXT FILE waits (at most 40 s) until a line of FILE is TEXT.
const std::string kShellPrelude =
    "await() { n=0; until grep -qx \"$1\" \"$2\" 2>/dev/null; do "
    "[ $n -lt 4000 ] || return 1; sleep 0.01; n=$((n+1)); done; }\n";

// Words quoted for the shell, joined by spaces.
std::string shell_words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty())
      text += ' ';
    text += "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += "'";
  }
  return text;
}

// The controller's log of `requests` requests, each with the reader's settings, and the
// request bytes received.
std::string log_of_requests(int requests, int status) {
  std::string log;
  std::string received = "received";
  for (int n = 1; n <= requests; ++n) {
    log += "request " + std::to_string(n) + "\n" + kReaderSettings;
    received += " 52";
  }
  return log + received + "\nexit " + std::to_string(status) + "\n";
}

class LineLock : public testsupport::ScratchTest, public testing::WithParamInterface<Build> {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The two-port example after a pause of a second: a pass holds the line that long at
    // least, while the cases start the next reader.
    const std::string example =
        testsupport::read_file(testsupport::tool_path("SENSORSIM_EXAMPLES") + "/example.reply");
    script_ = file("reply", "pause 1\n" + example);
    report_ =
        testsupport::report(testsupport::pass_of(testsupport::example_reply()), GetParam().verbose);
  }

  // The reader under test as words of a shell command.
  std::string reader() const {
    return shell_words(testsupport::program_under_test(GetParam().variable));
  }

  // Runs `commands` in a shell inside the simulated controller, in the case's folder, with
  // $LOG for the controller's log and $DEV for the line.
  testsupport::Outcome run_shell(const std::string& commands) {
    const std::string device = testsupport::device_under_test();
    return testsupport::run({testsupport::tool_path("SENSORSIM"), "--device", device, "--log",
                             path("log"), script_, "--", "sh", "-c",
                             kShellPrelude + "LOG=\"$1\" DEV=\"$2\"\ncd \"$3\"\n" + commands, "sh",
                             path("log"), device, dir()});
  }

  std::string script_;
  std::string report_;  // the report of a pass alone on the line (the example reply's)
};

TEST_P(LineLock, TwoReadersTakeTheLineOneAfterTheOther) {
  testsupport::Outcome r =
      run_shell(reader() + " >first & await 'request 1' \"$LOG\"\n" + reader() +
                " >second; second=$?\n" + "wait $!; echo \"$? $second\" >statuses\n");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testsupport::read_file(path("first")), report_);
  EXPECT_EQ(testsupport::read_file(path("second")), report_);
  EXPECT_EQ(testsupport::read_file(path("statuses")), "0 0\n");
  EXPECT_EQ(testsupport::read_file(path("log")), log_of_requests(2, 0));
}

TEST_P(LineLock, AKilledReaderFreesTheLineAtOnce) {
  testsupport::Outcome r = run_shell(reader() + " >first & await 'request 1' \"$LOG\"\n" +
                                     "kill -KILL $!; wait $! 2>/dev/null; echo $? >status\n" +
                                     reader() + " >second; echo $? >>status\n");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Killed before its report is written, but for what the C library writes at once (musl:
  // the report's first line, if the reader got that far).
  const std::string first = testsupport::read_file(path("first"));
  EXPECT_TRUE(first.empty() ||
              first == report_.substr(0, testsupport::output_written_at_once(report_)))
      << first;
  EXPECT_EQ(testsupport::read_file(path("second")), report_);
  EXPECT_EQ(testsupport::read_file(path("status")), "137\n0\n");
  EXPECT_EQ(testsupport::read_file(path("log")), log_of_requests(2, 0));
}

// The shell holds the line locked for longer than a reader waits: the reader gives up with
// its one line and 255, and writes nothing to the line.
TEST_P(LineLock, ALineHeldPastTheWaitEndsThePassWithoutAWord) {
  testsupport::Outcome r = run_shell("exec 9<\"$DEV\"; flock -x 9\n" + reader() +
                                     "; status=$?\n"
                                     "exec 9<&-; exit $status\n");

  EXPECT_EQ(r.out, testsupport::kLineBusyLine);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(testsupport::read_file(path("log")), "received\nexit 255\n");
  // The wait, with room for a loaded machine or an emulator.
  EXPECT_GE(r.seconds, testsupport::kLineWaitSeconds);
  EXPECT_LE(r.seconds, testsupport::kLineWaitSeconds + 10.0);
}

// A runner ended by SIGTERM during a run leaves its reader running, adopted by init; the
// runner started again at once starts a pass of its own. The log holds both reports whole,
// the second after the first, and the runners' own lines.
TEST_P(LineLock, ARunnerRespawnedDuringARunLogsWholeReports) {
  const std::string runner =
      shell_words(testsupport::program_under_test("CYCLERUN")) + " 1 " + shell_words({reader()});
  testsupport::Outcome r =
      run_shell(runner + " >>runs & await 'request 1' \"$LOG\"\n" + "kill -TERM $!\n" + runner +
                " >>runs & await 'sleeping 1 seconds.' runs\n" + "kill -TERM $!\n");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string start = "starting loop.\nexecuting program...\n";
  // What the C library writes at once (musl: the report's first line) may come before the
  // second runner's lines; the rest of the first report after them.
  const size_t at_once = testsupport::output_written_at_once(report_);
  const std::string runs = testsupport::read_file(path("runs"));
  const std::string rest = report_.substr(at_once) + report_ + "sleeping 1 seconds.\n";
  EXPECT_TRUE(runs == start + start + report_.substr(0, at_once) + rest ||
              runs == start + report_.substr(0, at_once) + start + rest)
      << runs;
  EXPECT_EQ(testsupport::read_file(path("log")), log_of_requests(2, 0));
}

INSTANTIATE_TEST_SUITE_P(Builds, LineLock, testing::ValuesIn(testsupport::kBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
