// The command that the controller serves: its process, started in a view of the file system
// of its own, and the report pipe that tells whether it got to run.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "namespace.h"

namespace sensorsim {

/// How the command starts.
struct CommandStart {
  std::vector<std::string> argv;  ///< looked up on PATH
  bool private_line = false;      ///< in a private mount namespace with the line at `device`
  std::string line_path;          ///< the line's reader end
  std::string device;
  LineKind line_kind = LineKind::kPty;
  sigset_t mask;  ///< the signal mask it starts with
};

/// Why the command did not run.
struct CommandFailure {
  bool cannot_run = false;  ///< the program could not be run (else: its set-up failed)
  std::string message;
};

/// Starts the command and returns once it runs (`child` is its process) or has failed to
/// (false, with `failure`; the child is gone by then).
bool start_command(const CommandStart& start, pid_t& child, CommandFailure& failure);

}  // namespace sensorsim
