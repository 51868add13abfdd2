// Integration tests of cyclerun: the real program, standard output in a file, watched and
// stopped with signals while it cycles.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clock.h"
#include "files.h"
#include "process.h"
#include "scratch.h"

namespace {

// Longest wait for anything a test expects to happen: generous, for a loaded machine or an
// emulator; a passing case waits far less.
constexpr double kPatience = 10.0;

const char kUsage[] = "usage: cyclerun seconds ./command\n";

using testsupport::now_seconds;
using testsupport::read_file;

int count_lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// One whole cycle in the log: the command printed `output` and the period was `period`.
std::string cycle(const std::string& output, const std::string& period) {
  return "executing program...\n" + output + "sleeping " + period + " seconds.\nrestarting loop.\n";
}

// A command that notes each of its runs as a line of the file "runs" and stays in its
// `hold_at`th run, so that the runner is caught waiting for it; `rest` ends each other run and
// gives its exit status.
std::string counted(int hold_at, const std::string& rest = "true") {
  return "echo >> runs; if [ $(wc -l < runs) -ge " + std::to_string(hold_at) +
         " ]; then sleep 60; fi; " + rest;
}

// A temporary directory for one case, and the runner started in it with standard output to
// "log" and standard error to "err".
class Cyclerun : public testsupport::ScratchTest {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      // The runner, if still there, and any command it left behind share its process group.
      kill(-pid_, SIGKILL);
      if (!reaped_) {
        int ignored;
        waitpid(pid_, &ignored, 0);
      }
    }
    ScratchTest::TearDown();
  }

  std::string log() const { return read_file(path("log")); }
  std::string err() const { return read_file(path("err")); }

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = testsupport::program_under_test("CYCLERUN");
    // The runner works in the case's directory: a relative program path must still find it.
    std::string& program = argv.back();
    if (program.find('/') != std::string::npos && program[0] != '/') {
      program = std::filesystem::absolute(program).string();
    }
    argv.insert(argv.end(), args.begin(), args.end());
    int out = open(path("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int errfd = open(path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_TRUE(out >= 0 && errfd >= 0) << strerror(errno);
    // Standard input from /dev/null, and the default action for the signals the cases send,
    // none of them blocked; a process group of its own, which the teardown ends whole.
    testsupport::SpawnOptions options;
    options.out = out;
    options.err = errfd;
    options.dir = dir();
    options.own_group = true;
    pid_ = testsupport::spawn(argv, options);
    close(out);
    close(errfd);
    ASSERT_GT(pid_, 0);
  }

  // Polls the file `name` until `done` holds for its content; returns the last content read.
  std::string wait_for(const std::string& name, const std::function<bool(const std::string&)>& done,
                       double patience = kPatience) {
    double deadline = now_seconds() + patience;
    for (;;) {
      std::string content = read_file(path(name));
      if (done(content))
        return content;
      if (now_seconds() > deadline) {
        ADD_FAILURE() << "gave up waiting on " << name << ", which holds:\n" << content;
        return content;
      }
      usleep(10000);
    }
  }

  void wait_for_runs(int n) {
    wait_for("runs", [n](const std::string& runs) { return count_lines(runs) >= n; });
  }

  std::string wait_for_log(const std::string& part) {
    return wait_for(
        "log", [&part](const std::string& log) { return log.find(part) != std::string::npos; });
  }

  void send(int sig) { ASSERT_EQ(kill(pid_, sig), 0) << strerror(errno); }

  // Writes a line to the pipe `name` once the command has opened it for reading.
  void release(const std::string& name) {
    double deadline = now_seconds() + kPatience;
    int fd;
    while ((fd = open(path(name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO || now_seconds() > deadline) {
        ADD_FAILURE() << "no reader on " << name << ": " << strerror(errno);
        return;
      }
      usleep(10000);
    }
    EXPECT_EQ(write(fd, "\n", 1), 1);
    close(fd);
  }

  // Whether the runner is still running (reaping it if it has ended).
  bool running() { return !reaped_ && !reap(0.0); }

  // Sends `sig` to the runner and returns its status once it has ended: 128 + signal number
  // when a signal ended it, -1 when it did not end in time.
  int stop(int sig) {
    send(sig);
    return reap(kPatience) ? status_ : -1;
  }

 private:
  bool reap(double patience) {
    if (reaped_)
      return true;
    double deadline = now_seconds() + patience;
    for (;;) {
      int wstatus;
      if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = testsupport::exit_status(wstatus);
        return true;
      }
      if (now_seconds() >= deadline)
        return false;
      usleep(10000);
    }
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// Any number of arguments but two: the usage line alone, status 0, and the command not run.
class CyclerunUsage : public Cyclerun,
                      public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(CyclerunUsage, PrintsUsageAndRunsNothing) {
  std::string made = path("made");
  std::vector<std::string> argv = testsupport::program_under_test("CYCLERUN");
  for (std::string arg : GetParam()) {
    // MADE stands for the file that a run of the command would leave.
    if (size_t at = arg.find("MADE"); at != std::string::npos)
      arg.replace(at, 4, made);
    argv.push_back(arg);
  }
  testsupport::Outcome outcome = testsupport::run(argv);
  EXPECT_EQ(outcome.out, kUsage);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(std::filesystem::exists(made));
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentCounts, CyclerunUsage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"0"},
                      std::vector<std::string>{"touch MADE"},
                      // A command given unquoted with its own arguments.
                      std::vector<std::string>{"0", "touch", "MADE"},
                      std::vector<std::string>{"0", "touch MADE", "extra", "more"}));

TEST_F(Cyclerun, LogHoldsEachCycleInOrder) {
  start({"0", "echo out; " + counted(3)});
  wait_for_runs(3);
  EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(log(), "starting loop.\n" + cycle("out\n", "0") + cycle("out\n", "0") +
                       "executing program...\nout\n");
  EXPECT_EQ(err(), "");
}

TEST_F(Cyclerun, NextRunStartsAPeriodAfterTheLastOneEnded) {
  start({"2", "echo >> runs; sleep 1"});
  std::vector<double> starts;
  double deadline = now_seconds() + kPatience;
  while (starts.size() < 2 && now_seconds() < deadline) {
    size_t runs = count_lines(read_file(path("runs")));
    while (starts.size() < runs) starts.push_back(now_seconds());
    usleep(5000);
  }
  ASSERT_EQ(starts.size(), 2u);
  // A 1 s run and then the 2 s pause: 3 s from start to start (not 2, as a fixed rate would
  // give, nor 5 for a pause made twice).
  EXPECT_GT(starts[1] - starts[0], 2.7);
  EXPECT_LT(starts[1] - starts[0], 4.5);
  EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
  EXPECT_TRUE(log().starts_with("starting loop.\n" + cycle("", "2"))) << log();
}

// The period text, converted where the pause is made; the sleeping line shows the value.
struct Period {
  const char* text;
  int seconds;
};

void PrintTo(const Period& period, std::ostream* os) {
  *os << '"' << period.text << "\" is " << period.seconds;
}

class CyclerunPeriod : public Cyclerun, public ::testing::WithParamInterface<Period> {};

TEST_P(CyclerunPeriod, SleepingLineShowsTheConvertedValue) {
  const Period& period = GetParam();
  std::string seconds = std::to_string(period.seconds);
  start({period.text, counted(2)});
  std::string first = "starting loop.\nexecuting program...\nsleeping " + seconds + " seconds.\n";
  std::string seen = wait_for_log(" seconds.\n");
  if (period.seconds > 0) {
    // Caught in its pause: stopped there, nothing more is printed.
    EXPECT_EQ(seen, first);
    EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(log(), first);
  } else {
    // No pause, for a negative period too (the line still shows it): the next run follows at
    // once. Passed on to sleep() as an unsigned count, -1 would wait some 136 years.
    wait_for_runs(2);
    EXPECT_EQ(log(), "starting loop.\n" + cycle("", seconds) + "executing program...\n");
    EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
  }
}

INSTANTIATE_TEST_SUITE_P(Conversions, CyclerunPeriod,
                         ::testing::Values(Period{" +010", 10}, Period{"2.9", 2}, Period{"4s", 4},
                                           Period{"1", 1}, Period{"0", 0}, Period{"abc", 0},
                                           Period{"", 0}, Period{"-1", -1}, Period{"-30", -30},
                                           Period{"2147483647", 2147483647},
                                           Period{"-2147483648", -2147483647 - 1}));

// A period that an int cannot hold is refused before anything is run: converted as it stood,
// it would wrap into another period (99999999999 into 38 years, 4294967296 into none).
class CyclerunPeriodOutOfRange : public Cyclerun,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(CyclerunPeriodOutOfRange, IsRefused) {
  std::vector<std::string> argv = testsupport::program_under_test("CYCLERUN");
  argv.insert(argv.end(), {GetParam(), "touch " + path("made")});
  testsupport::Outcome outcome = testsupport::run(argv);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, std::string("cyclerun: period out of range: ") + GetParam() +
                             " (at most 2147483647 seconds)\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(std::filesystem::exists(path("made")));
}

INSTANTIATE_TEST_SUITE_P(Periods, CyclerunPeriodOutOfRange,
                         ::testing::Values("2147483648", "4294967296", "99999999999", "-2147483649",
                                           " +18446744073709551626s"));

// The longest period is a pause like any other, not one that the conversion or sleep() cuts.
TEST_F(Cyclerun, LongestPeriodIsSleptInFull) {
  start({"2147483647", counted(2)});
  const std::string first = "starting loop.\nexecuting program...\nsleeping 2147483647 seconds.\n";
  wait_for_log(" seconds.\n");
  usleep(1500000);
  EXPECT_EQ(log(), first);
  EXPECT_EQ(count_lines(read_file(path("runs"))), 1);
  EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
}

// However a run ends, the cycle goes on the same way.
struct RunEnd {
  const char* name;
  const char* rest;  // the end of each run but the held one
  bool shell_quiet;  // nothing is written to standard error
};

void PrintTo(const RunEnd& end, std::ostream* os) {
  *os << end.rest;
}

class CyclerunRunEnd : public Cyclerun, public ::testing::WithParamInterface<RunEnd> {};

TEST_P(CyclerunRunEnd, LoopGoesOn) {
  start({"0", counted(3, GetParam().rest)});
  wait_for_runs(3);
  EXPECT_TRUE(running());
  EXPECT_EQ(log(), "starting loop.\n" + cycle("", "0") + cycle("", "0") + "executing program...\n");
  if (GetParam().shell_quiet) {
    EXPECT_EQ(err(), "");
  }
  EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CyclerunRunEnd,
    ::testing::Values(RunEnd{"Fails", "false", true},
                      RunEnd{"NotFound", "/nonexistent/no-such-program", false},
                      RunEnd{"Killed", "kill -KILL $$", true}),
    [](const ::testing::TestParamInfo<RunEnd>& info) { return std::string(info.param.name); });

TEST_F(Cyclerun, EmptyCommandIsAccepted) {
  start({"0", ""});
  wait_for_log(cycle("", "0") + cycle("", "0") + cycle("", "0"));
  EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
  // Stopped somewhere in a later cycle: the log is the first cycles, cut where a flush was.
  std::string text = log();
  std::string expected = "starting loop.\n";
  while (expected.size() < text.size()) expected += cycle("", "0");
  EXPECT_TRUE(expected.starts_with(text)) << text;
  bool at_flush = text.ends_with("executing program...\n") || text.ends_with("seconds.\n");
  EXPECT_TRUE(at_flush) << text;
}

TEST_F(Cyclerun, InterruptDuringARunIsIgnored) {
  ASSERT_EQ(mkfifo(path("go").c_str(), 0600), 0) << strerror(errno);
  // The first run waits for a line on the pipe "go"; the second is held.
  start(
      {"0", "echo >> runs; if [ $(wc -l < runs) -eq 1 ]; then read line < go; else sleep 60; fi"});
  wait_for_runs(1);
  send(SIGINT);
  // Under an emulator the signal reaches the program a little after it is sent: let it land
  // while the run is still going.
  usleep(200000);
  release("go");
  wait_for_runs(2);
  EXPECT_TRUE(running());
  EXPECT_EQ(log(), "starting loop.\n" + cycle("", "0") + "executing program...\n");
  EXPECT_EQ(stop(SIGTERM), 128 + SIGTERM);
}

// Outside a run the runner keeps the default actions: a signal in the pause ends it, and every
// line printed so far is in the log.
class CyclerunEndedInPause : public Cyclerun, public ::testing::WithParamInterface<int> {};

TEST_P(CyclerunEndedInPause, LeavesEveryLineInTheLog) {
  start({"30", "echo out"});
  std::string expected = "starting loop.\nexecuting program...\nout\nsleeping 30 seconds.\n";
  wait_for_log("sleeping");
  EXPECT_EQ(stop(GetParam()), 128 + GetParam());
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, CyclerunEndedInPause, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Term" : "Int");
                         });

}  // namespace
