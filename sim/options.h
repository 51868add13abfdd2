// The command line of sensorsim: what it asks for, its parsing and its usage text.
#pragma once

#include <string>
#include <vector>

#include "namespace.h"

namespace sensorsim {

/// Where the command sees the line unless --device says otherwise: the device path that this
/// build's readers open (SENSORPOLL_DEVICE).
extern const char kDefaultDevice[];

/// What a command line asks for.
struct Options {
  bool help = false;  ///< -h or --help: show the usage, nothing else
  std::string script_path;
  bool script_given = false;
  std::string device = kDefaultDevice;
  bool device_given = false;
  std::string log_path;
  std::string link_path;
  std::string attach_path;  ///< --attach: the terminal device served instead of a pty
  bool pending_given = false;
  std::string pending;
  bool wrong_settings = false;
  long rate = 115200;
  LineKind line_kind = LineKind::kPty;
  bool cut_given = false;
  unsigned long long cut = 0;
  bool garbage_given = false;
  unsigned long long garbage = 0;
  bool seed_given = false;
  unsigned long long seed = 1;
  bool print_reply = false;
  bool reload = false;  ///< --reload: SIGHUP reads SCRIPT again for the replies after it
  bool command_given = false;
  std::vector<std::string> command;  ///< what follows the first "--"

  bool operator==(const Options&) const = default;
};

/// The text of --help.
extern const char kUsage[];

/// Reads the arguments of argv (argv[0] is the program's name) in order, up to the first "--";
/// what follows it is the command. Option names are taken whole, never abbreviated, with their
/// values as "--name VALUE" or "--name=VALUE". Stops at -h or --help with `help` set. On a bad
/// argument, returns false and `error` says what is wrong with the first one.
bool parse_options(int argc, char* const* argv, Options& options, std::string& error);

/// Checks what the options ask for together (a script or --garbage, a command, a link or an
/// attached device, the device path); false with `error` when they do not go together.
bool check_options(const Options& options, std::string& error);

}  // namespace sensorsim
