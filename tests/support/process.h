// Runs a program under test as a child process and captures what it prints.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

/// What a finished child left behind.
struct Outcome {
  std::string out;       ///< everything it wrote to standard output
  std::string err;       ///< everything it wrote to standard error
  int status = -1;       ///< exit status, or 128 + signal number when a signal ended it
  int signal = 0;        ///< the signal that ended it, 0 when it exited
  double seconds = 0.0;  ///< wall time from start to end
};

/// Where a spawned child's standard streams go, and where it starts.
struct SpawnOptions {
  int in = -1;             ///< standard input; -1: /dev/null
  int out = -1;            ///< standard output; -1: this process's own
  int err = -1;            ///< standard error; -1: this process's own
  std::string dir;         ///< working directory; empty: this process's own
  bool own_group = false;  ///< a process group of its own, led by the child
};

/// Starts argv (argv[0] looked up on PATH) as a child, with the default actions for SIGINT
/// and SIGTERM and no signal blocked, whatever this process has. A child that cannot run the
/// program says so on its standard error and exits with 127 (126 when it cannot enter `dir`).
/// Returns the child's process id, or -1 when there is none (the current test fails).
pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

/// A child's exit status from its wait status: the status it exited with, or 128 + the signal
/// number when a signal ended it, as a shell reports it.
int exit_status(int wstatus);

/// Runs argv (argv[0] looked up on PATH), standard input from /dev/null unless `input` is
/// given, and waits for it to end.
Outcome run(const std::vector<std::string>& argv, const std::string& input = {});

/// How run_reading_slowly() takes in the child's standard output: at most `chunk` bytes every
/// `interval` seconds (nothing at all when `chunk` is 0) for the first `slow_for` seconds after
/// the start, then everything as it comes. Standard error is read as it comes throughout.
struct ReadPace {
  size_t chunk = 0;
  double interval = 0.0;
  double slow_for = 0.0;
};

/// As run() with standard input from /dev/null, but reading the child's standard output as
/// slowly as `pace` says, so that a child that prints much fills the pipe and waits in its
/// writes.
Outcome run_reading_slowly(const std::vector<std::string>& argv, const ReadPace& pace);

/// The command prefix of a program under test: the words of $TEST_EMULATOR (empty for host
/// programs; e.g. "qemu-mips-static" for target builds) followed by the path in $`variable`.
/// Fails the current test when the variable is unset.
std::vector<std::string> program_under_test(const char* variable);

/// The path in $`variable` (a host tool such as the simulated controller).
std::string tool_path(const char* variable);

}  // namespace testsupport
