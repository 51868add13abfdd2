// A standard output that stops taking the report: a pipe whose reader reads nothing. The pass
// must still end, the output grace after the watchdog's 25 s, with exit status 255: what the
// pipe took is the start of the report, nothing of it repeated, and the watchdog line, which
// could only come before report output still waiting, is left out. The report may be held
// back in the middle (longer than the pipe holds) or whole at the exit (the pipe full before
// the reader starts).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "clock.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace {

using testsupport::Build;

// Port 1: a splitter of 2 splitters of 100 records each, every record 126 humidity devices;
// port 2 without devices. The plain report is about 250 KB, the verbose one 1.1 MB.
std::string long_reply() {
  std::string record = "7e \"" + std::string(126, 'H') + "\" 00";
  for (int i = 0; i < 126; ++i) record += " 00 02";
  std::string script = "01 01 \"S\" 02\n";
  for (int s = 0; s < 2; ++s) {
    script += "0a 01 \"S\" 64\n";
    for (int r = 0; r < 100; ++r) script += "01 " + record + "\n";
  }
  return script + "02 00\n";
}

// Port 1 one flood device; port 2 none: a report that stays in the output buffer to the exit.
const std::string kShortReply = "01 01 \"F\" 00 00 02\n02 00\n";

struct Case {
  const char* name;
  std::string script;
  bool pipe_full_first;  // the pipe filled to its capacity before the reader starts
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Everything that is in the pipe `fd` now (its write ends closed).
std::string drain(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

struct Ended {
  bool hung = false;  // still running well past `expected`, then killed
  int status = -1;
  double seconds = 0.0;
};

// Runs `command` with standard output and error the write ends of the pipes `out` and `err`
// (closed here), reading nothing from them; it is expected to end about `expected` seconds
// after its start.
Ended run_unread(const std::vector<std::string>& command, const int out[2], const int err[2],
                 double expected) {
  Ended ended;
  const double start = testsupport::now_seconds();
  testsupport::SpawnOptions streams;
  streams.out = out[1];
  streams.err = err[1];
  streams.own_group = true;
  pid_t pid = testsupport::spawn(command, streams);
  close(out[1]);
  close(err[1]);
  if (pid <= 0)
    return {.hung = true};
  int wstatus = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &wstatus, WNOHANG)) == 0 &&
         testsupport::now_seconds() - start < expected + 15.0)
    usleep(20000);
  ended.seconds = testsupport::now_seconds() - start;
  if (done != pid) {
    kill(-pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
    ended.hung = true;
  }
  ended.status = testsupport::exit_status(wstatus);
  return ended;
}

// Fills the pipe `fd` to its capacity but for `room` bytes; the filler.
std::string fill(int fd, size_t room) {
  std::string filler(static_cast<size_t>(fcntl(fd, F_GETPIPE_SZ)) - room, '.');
  return write(fd, filler.data(), filler.size()) == static_cast<ssize_t>(filler.size())
             ? filler
             : std::string();
}

class BlockedOutput : public testsupport::ScratchTest,
                      public testing::WithParamInterface<std::tuple<Case, Build>> {};

TEST_P(BlockedOutput, EndsAfterTheGraceWithWhatThePipeTook) {
  const auto& [c, build] = GetParam();
  const std::string script = file("reply", c.script);
  testsupport::Outcome full = testsupport::run_reader(build, {"--rate", "0", script});
  ASSERT_EQ(full.status, 0) << full.err;

  int out[2], err[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0) << strerror(errno);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0) << strerror(errno);
  std::string filler;
  if (c.pipe_full_first) {
    // Full but for what the C library writes at once (musl: the report's first line, which
    // would otherwise wait before the watchdog is armed): the rest waits at the exit.
    filler = fill(out[1], testsupport::output_written_at_once(full.out));
    ASSERT_FALSE(filler.empty());
  } else {
    ASSERT_GT(full.out.size(), 2u * static_cast<size_t>(fcntl(out[1], F_GETPIPE_SZ)));
  }
  const Ended ended =
      run_unread(testsupport::reader_command(build, {"--rate", "0", script}), out, err,
                 testsupport::kWatchdogSeconds + testsupport::kOutputGraceSeconds);
  ASSERT_FALSE(ended.hung) << "the pass did not end";
  const std::string output = drain(out[0]);
  close(out[0]);
  EXPECT_EQ(drain(err[0]), "");
  close(err[0]);

  EXPECT_EQ(ended.status, 255);
  // The watchdog's 25 s and the grace, from the arming a little after the start; the upper
  // bound leaves room for a loaded machine or an emulator.
  EXPECT_GE(ended.seconds, testsupport::kWatchdogSeconds + testsupport::kOutputGraceSeconds);
  EXPECT_LE(ended.seconds, testsupport::kWatchdogSeconds + testsupport::kOutputGraceSeconds + 5.0);
  ASSERT_TRUE(output.starts_with(filler));
  const std::string report = output.substr(filler.size());
  EXPECT_LT(report.size(), full.out.size());
  EXPECT_TRUE(full.out.starts_with(report)) << "what the pipe took is not the report's start";
}

std::string case_name(const testing::TestParamInfo<BlockedOutput::ParamType>& info) {
  const auto& [c, build] = info.param;
  return std::string(c.name) + "_" + build.name;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BlockedOutput,
    testing::Combine(testing::Values(Case{"held_back_in_the_report", long_reply(), false},
                                     Case{"held_back_at_the_exit", kShortReply, true}),
                     testing::ValuesIn(testsupport::kBuilds)),
    case_name);

}  // namespace

namespace {

// Standard error a full pipe that nobody reads, and a line that cannot be set up: the setup's
// first failure line, before anything on standard output, waits for good. The pass still
// ends, unreported, the output grace after the bound of its start; nothing more gets out.
class BlockedErrorAtSetup : public testsupport::ScratchTest,
                            public testing::WithParamInterface<Build> {};

TEST_P(BlockedErrorAtSetup, EndsAfterTheStartBoundAndTheGrace) {
  const Build& build = GetParam();
  const double bound = testsupport::kStartSeconds + testsupport::kOutputGraceSeconds;
  int out[2], err[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0) << strerror(errno);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0) << strerror(errno);
  const std::string filler = fill(err[1], 0);
  ASSERT_FALSE(filler.empty());
  const Ended ended =
      run_unread(testsupport::reader_command(build, {"--line", "file", file("reply", kShortReply)}),
                 out, err, bound);
  ASSERT_FALSE(ended.hung) << "the pass did not end";
  EXPECT_EQ(drain(out[0]), "");
  close(out[0]);
  EXPECT_EQ(drain(err[0]), filler);
  close(err[0]);
  EXPECT_EQ(ended.status, 255);
  EXPECT_GE(ended.seconds, bound);
  EXPECT_LE(ended.seconds, bound + 5.0);
}

const Build kEveryBuild[] = {testsupport::kPlain, testsupport::kVerbose, testsupport::kMetrics};

INSTANTIATE_TEST_SUITE_P(Builds, BlockedErrorAtSetup, testing::ValuesIn(kEveryBuild),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
