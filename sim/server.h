// The serving loop: the controller's side of the line while the command runs. It answers each
// request byte with a reply, paced by the player, and takes in everything written to the line.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

#include "line.h"
#include "player.h"
#include "report.h"

namespace sensorsim {

/// Blocks the signals that end the serving (SIGCHLD, SIGINT, SIGTERM, SIGHUP) and opens a
/// descriptor that delivers them (`signals`); `saved` is the mask from before, for the command.
/// Without a command (`alone`), also every other signal that would end the process and can be
/// caught (SIGKILL cannot), so that the run ends through its cleanup, whatever the signal.
bool watch_signals(bool alone, int& signals, sigset_t& saved, std::string& error);

class Server {
 public:
  /// Serves `line` with the replies of `player`; requests and their settings go to `report`.
  Server(const Player& player, const Line& line, Report& report)
      : line_(line), report_(report), player_(player) {}

  /// Serves until the child ends (or, with no child, until a signal on `signals`); stop
  /// signals are passed on to the child. Then takes in what the child wrote last. `status` is
  /// the child's (128+N for signal N); without a child 0 after SIGINT, SIGTERM or SIGHUP and
  /// 128+N after any other signal N. False, with `error`, when the line cannot be watched or
  /// hangs up.
  bool serve(int signals, pid_t child, int& status, std::string& error);

  /// Every byte written to the line.
  const std::string& received() const { return received_; }

  /// SIGHUP reads the script at `path` again for the replies after it, instead of stopping
  /// the run or reaching the child. A script that cannot be read leaves the reply as it was,
  /// with one line on standard error.
  void reload_on_hangup(const std::string& path) { reload_path_ = path; }

 private:
  void receive(bool serving = true);
  void request(bool serving);
  void drain();
  void take_in_until_quiet();
  void reload();

  const Line& line_;
  Report& report_;
  Player player_;
  std::string received_;
  int requests_ = 0;
  std::string reload_path_;
};

}  // namespace sensorsim
