// sensorsim's options: one table for getopt_long and one switch over it.
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "script.h"

// The build gives the readers' device path (CMakeLists.txt, SENSORPOLL_DEVICE).
#ifndef SENSORSIM_DEFAULT_DEVICE
#error "SENSORSIM_DEFAULT_DEVICE: the device path of the readers that this build makes"
#endif

namespace sensorsim {

const char kDefaultDevice[] = SENSORSIM_DEFAULT_DEVICE;

const char kUsage[] =
    "usage: sensorsim [options] SCRIPT -- COMMAND [ARG...]\n"
    "       sensorsim [options] --link PATH SCRIPT [-- COMMAND [ARG...]]\n"
    "       sensorsim [options] --attach DEVICE SCRIPT\n"
    "       sensorsim [options] --print-reply SCRIPT\n"
    "\n"
    "Simulates the sensor controller on a pseudo-terminal: every request byte 'R' written to\n"
    "the line is answered with the reply of SCRIPT (or with --garbage, which takes its place).\n"
    "\n"
    "The first form runs COMMAND in a private mount namespace in which the line is at DEVICE,\n"
    "and exits with COMMAND's exit status. The second form makes PATH a symbolic link to the\n"
    "line instead, and serves until COMMAND ends, or without COMMAND until a signal (SIGINT,\n"
    "SIGTERM, SIGHUP or any other that can be caught). The third form serves the terminal\n"
    "given to --attach (a serial port wired to a board) instead of a pseudo-terminal, at\n"
    "115200 8N1 raw, until such a signal, and restores its settings on the way out (SIGKILL\n"
    "cannot be caught: after it they stay).\n"
    "\n"
    "options:\n"
    "  --device PATH     where COMMAND sees the line (default " SENSORSIM_DEFAULT_DEVICE
    ")\n"
    "  --attach DEVICE   serve the terminal DEVICE instead of a pseudo-terminal\n"
    "  --log FILE        report each request with the line settings, and every byte received\n"
    "  --pending BYTES   bytes waiting unread in the line's input before COMMAND starts\n"
    "  --wrong-settings  start the line in canonical mode with echo, software flow control,\n"
    "                    CR/NL translation, two stop bits and 9600 baud (default: raw, 9600)\n"
    "  --rate BAUD       pacing rate of the reply (default 115200; 0 for unpaced)\n"
    "  --line KIND       what COMMAND finds at DEVICE: pty (the line, default), absent (no\n"
    "                    such file) or file (an empty regular file, no terminal)\n"
    "  --cut K           fault: each reply stops after its first K bytes and the controller\n"
    "                    falls silent (a reset in the middle of a reply)\n"
    "  --garbage N       fault: the reply is N pseudo-random bytes (given instead of SCRIPT)\n"
    "  --seed S          the seed of --garbage (default 1): the same seed, the same bytes\n"
    "  --print-reply     write the bytes of one reply (--cut and --garbage applied) on\n"
    "                    standard output and exit, running nothing\n"
    "  --reload          on SIGHUP, read SCRIPT again: the requests after it get its new\n"
    "                    reply (SIGHUP then neither stops the run nor reaches COMMAND)\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: COMMAND's (128+N when signal N ended it); 2 for bad usage or a bad script;\n"
    "1 when the line, the device, the namespace or the log cannot be set up, the log cannot\n"
    "be written or the attached device hangs up. Without COMMAND: 0 after SIGINT, SIGTERM or\n"
    "SIGHUP (without --reload), 128+N after another signal N.\n";

namespace {

// getopt_long's codes: 1 for an argument that is no option (the optstring begins with '-',
// so that every argument comes in its place), ':' for a missing value, '?' for the rest.
enum Code {
  kArgument = 1,
  kHelp = 'h',
  kDevice = 256,
  kLog,
  kLink,
  kAttach,
  kPending,
  kWrongSettings,
  kRate,
  kLine,
  kCut,
  kGarbage,
  kSeed,
  kPrintReply,
  kReload,
};

const option kOptions[] = {
    {"device", required_argument, nullptr, kDevice},
    {"log", required_argument, nullptr, kLog},
    {"link", required_argument, nullptr, kLink},
    {"attach", required_argument, nullptr, kAttach},
    {"pending", required_argument, nullptr, kPending},
    {"wrong-settings", no_argument, nullptr, kWrongSettings},
    {"rate", required_argument, nullptr, kRate},
    {"line", required_argument, nullptr, kLine},
    {"cut", required_argument, nullptr, kCut},
    {"garbage", required_argument, nullptr, kGarbage},
    {"seed", required_argument, nullptr, kSeed},
    {"print-reply", no_argument, nullptr, kPrintReply},
    {"reload", no_argument, nullptr, kReload},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// Whether `arg`, the argument that getopt_long took as the option `code`, names it in full:
// getopt_long also takes any unambiguous abbreviation, which sensorsim refuses.
bool named_in_full(const char* arg, int code) {
  if (code == kHelp && std::strcmp(arg, "-h") == 0)
    return true;
  for (const option& o : kOptions) {
    if (o.name == nullptr || o.val != code)
      continue;
    size_t length = std::strlen(o.name);
    return std::strncmp(arg, "--", 2) == 0 && std::strncmp(arg + 2, o.name, length) == 0 &&
           (arg[2 + length] == '\0' || arg[2 + length] == '=');
  }
  return false;
}

// A whole number from 0 to `max` as the value of `name`.
bool count_value(const char* name, const char* text, unsigned long long max,
                 unsigned long long& value, std::string& error) {
  bool all_digits = *text != '\0';
  for (const char* p = text; *p != '\0'; ++p) all_digits = all_digits && *p >= '0' && *p <= '9';
  if (!all_digits) {
    error = std::string(name) + ": bad number '" + text + "'";
    return false;
  }
  errno = 0;
  value = std::strtoull(text, nullptr, 10);
  if (errno != 0 || value > max) {
    error = std::string(name) + ": number too large '" + text + "'";
    return false;
  }
  return true;
}

// Takes in one option (or argument) that getopt_long gave.
bool take(int code, const char* value, Options& options, std::string& error) {
  switch (code) {
    case kArgument:
      if (options.script_given) {
        error = std::string("unexpected argument '") + value +
                "' (is '--' missing before the command?)";
        return false;
      }
      options.script_path = value;
      options.script_given = true;
      return true;
    case kHelp:
      options.help = true;
      return true;
    case kDevice:
      options.device = value;
      options.device_given = true;
      return true;
    case kLog:
      options.log_path = value;
      if (options.log_path.empty()) {
        error = "--log needs a file";
        return false;
      }
      return true;
    case kLink:
      options.link_path = value;
      if (options.link_path.empty()) {
        error = "--link needs a path";
        return false;
      }
      return true;
    case kAttach:
      options.attach_path = value;
      if (options.attach_path.empty()) {
        error = "--attach needs a device";
        return false;
      }
      return true;
    case kPending:
      options.pending_given = true;
      if (!parse_bytes(value, options.pending, error)) {
        error = "--pending: " + error;
        return false;
      }
      return true;
    case kWrongSettings:
      options.wrong_settings = true;
      return true;
    case kRate:
      if (!parse_baud(value, options.rate, error)) {
        error = "--rate: " + error;
        return false;
      }
      return true;
    case kLine:
      if (std::strcmp(value, "pty") == 0) {
        options.line_kind = LineKind::kPty;
      } else if (std::strcmp(value, "absent") == 0) {
        options.line_kind = LineKind::kAbsent;
      } else if (std::strcmp(value, "file") == 0) {
        options.line_kind = LineKind::kFile;
      } else {
        error = std::string("--line: '") + value + "' is not pty, absent or file";
        return false;
      }
      return true;
    case kCut:
      options.cut_given = true;
      return count_value("--cut", value, ~0ull, options.cut, error);
    case kGarbage:
      options.garbage_given = true;
      return count_value("--garbage", value, kMaxGarbage, options.garbage, error);
    case kSeed:
      options.seed_given = true;
      return count_value("--seed", value, ~0ull, options.seed, error);
    case kPrintReply:
      options.print_reply = true;
      return true;
    case kReload:
      options.reload = true;
      return true;
  }
  return false;
}

// The first option given that means nothing on an attached device: a link or a private
// device path for a command, or settings and input of the reader's end, which is on the far
// side of the wire.
const char* option_not_for_attach(const Options& options) {
  if (options.print_reply)
    return "--print-reply";
  if (!options.link_path.empty())
    return "--link";
  if (options.device_given)
    return "--device";
  if (options.line_kind != LineKind::kPty)
    return "--line";
  if (options.pending_given)
    return "--pending";
  if (options.wrong_settings)
    return "--wrong-settings";
  return nullptr;
}

}  // namespace

bool parse_options(int argc, char* const* argv, Options& options, std::string& error) {
  // getopt_long sees only what comes before the first "--": the command's words are its own,
  // whatever they look like.
  int end = 1;
  while (end < argc && std::strcmp(argv[end], "--") != 0) ++end;
  std::vector<char*> args(argv, argv + end);
  args.push_back(nullptr);
  opterr = 0;  // the messages are sensorsim's own
  optind = 0;  // a fresh start, however often this is called
  while (!options.help) {
    // The argument that the next code comes from; arguments are taken in their order.
    const int at = optind == 0 ? 1 : optind;
    const int code = getopt_long(end, args.data(), "-:h", kOptions, nullptr);
    if (code == -1)
      break;
    const char* arg = args[at];
    const bool named =
        code == kArgument || (code == ':' ? named_in_full(arg, optopt) : named_in_full(arg, code));
    if (code == '?' || !named) {
      error = std::string("unknown option '") + arg + "' (see sensorsim --help)";
      return false;
    }
    if (code == ':') {
      error = std::string("option ") + std::string(arg).substr(0, std::strcspn(arg, "=")) +
              " needs a value";
      return false;
    }
    if (!take(code, optarg, options, error))
      return false;
  }
  if (options.help || end == argc)
    return true;
  options.command_given = true;
  options.command.assign(argv + end + 1, argv + argc);
  if (options.command.empty()) {
    error = "no command after '--'";
    return false;
  }
  return true;
}

bool check_options(const Options& options, std::string& error) {
  if (options.garbage_given && options.script_given) {
    error = "--garbage takes the place of SCRIPT: give one of them";
  } else if (options.seed_given && !options.garbage_given) {
    error = "--seed needs --garbage";
  } else if (!options.script_given && !options.garbage_given) {
    error = "no script given (see sensorsim --help)";
  } else if (options.reload && !options.script_given) {
    error = "--reload needs a SCRIPT to read again";
  } else if (options.reload && options.print_reply) {
    error = "--reload serves a line: it cannot be used with --print-reply";
  } else if (!options.attach_path.empty()) {
    if (const char* other = option_not_for_attach(options)) {
      error = std::string(other) + " cannot be used with --attach";
    } else if (options.command_given) {
      error = "--attach runs no command: it serves DEVICE until it is stopped";
    }
  } else if (options.print_reply) {
    if (options.command_given || !options.link_path.empty())
      error = "--print-reply runs no command and makes no link";
  } else if (options.link_path.empty()) {
    if (!options.command_given) {
      error = "no command given: SCRIPT -- COMMAND [ARG...]";
    } else if (options.device.empty() || options.device[0] != '/') {
      error = "--device needs an absolute path";
    } else if (options.device == "/") {
      error = "--device needs a path other than /";
    }
  } else if (options.device_given || options.line_kind != LineKind::kPty) {
    error = "--device and --line cannot be used with --link";
  }
  return error.empty();
}

}  // namespace sensorsim
