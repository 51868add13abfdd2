// A serial wire for tests: two pseudo-terminals joined by socat (a board's port at one end, a
// PC's serial adapter at the other), sensorsim attached to one end in the background, and a
// command run with the other end at the board's device path.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "process.h"

namespace testsupport {

/// The settings that sensorsim --attach gives its device, as its log names them (one line).
inline const std::string kAttachedSettings =
    "settings ispeed 115200 ospeed 115200 iflag 0 oflag 0 cflag CS8|CREAD|CLOCAL lflag 0 "
    "vmin 1 vtime 0\n";

/// socat joining two pseudo-terminals, raw, whose slaves are at `dir`/board and
/// `dir`/adapter (symbolic links). The test holds both ends open while the wire lasts, so
/// that neither hangs up when a program on it closes it.
class Wire {
 public:
  /// Starts socat and waits for both ends; fails the current test when they do not come.
  explicit Wire(const std::string& dir);
  ~Wire();
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  const std::string& board() const { return board_; }
  const std::string& adapter() const { return adapter_; }

 private:
  pid_t socat_ = -1;
  std::string board_, adapter_;
  int board_fd_ = -1, adapter_fd_ = -1;
};

/// sensorsim --attach `device` with `args` (its options and a script) in the background, its
/// standard output and error going to files in `dir`.
class AttachedController {
 public:
  /// Starts it and waits until it has set `device` to 115200 baud, which the device must not
  /// be at before; fails the current test when that does not happen in a few seconds.
  AttachedController(const std::string& device, const std::vector<std::string>& args,
                     const std::string& dir);
  /// Ends it with SIGKILL if it still runs.
  ~AttachedController();
  AttachedController(const AttachedController&) = delete;
  AttachedController& operator=(const AttachedController&) = delete;

  /// Sends `signal` and waits for the end: what it wrote, its status.
  Outcome stop(int signal = SIGTERM);

  /// Waits, at most `seconds`, for it to end by itself: what it wrote, its status (-1 and a
  /// failure of the current test when it did not end).
  Outcome wait(double seconds);

 private:
  Outcome collect(int wstatus);

  pid_t pid_ = -1;
  std::string out_path_, err_path_;
};

/// The command that runs `command` in a private mount namespace in which the terminal `line`
/// is at `device` (bind_line, the namespace of sensorsim's first form).
std::vector<std::string> on_line(const std::string& line, const std::string& device,
                                 const std::vector<std::string>& command);

/// The settings of the terminal at `path` as `stty -g` gives them (empty on failure).
std::string stty_settings(const std::string& path);

}  // namespace testsupport
