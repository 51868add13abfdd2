// sensorsim: a simulated sensor controller on a pseudo-terminal or an attached serial device.
// It answers each request byte written to the line with a scripted reply, paced like a UART,
// and reports what it saw.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attach.h"
#include "command.h"
#include "line.h"
#include "link.h"
#include "options.h"
#include "player.h"
#include "report.h"
#include "script.h"
#include "server.h"

namespace {

using sensorsim::CommandFailure;
using sensorsim::CommandStart;
using sensorsim::Line;
using sensorsim::Options;
using sensorsim::Player;
using sensorsim::Report;
using sensorsim::Server;
using sensorsim::Step;

constexpr int kUsageStatus = 2;
constexpr int kSetupStatus = 1;
constexpr int kCannotRunStatus = 127;

// The one line of a failure, and the status it ends with.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "sensorsim: %s\n", message.c_str());
  return status;
}

// The replies that the options ask for.
Player reply_player(const std::vector<Step>& steps, const Options& options) {
  Player player(steps, options.rate);
  if (options.cut_given)
    player.cut_after(options.cut);
  return player;
}

// The bytes of one reply, as the controller would send them for a request, without the pacing.
int print_reply(const std::vector<Step>& steps, const Options& options) {
  Player player = reply_player(steps, options);
  player.start(0);
  int64_t when = 0;
  std::string_view bytes;
  while (player.next(when, bytes)) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      break;
    player.advance(when);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    return fail(kSetupStatus, std::string("cannot write the reply: ") + std::strerror(errno));
  return 0;
}

// The line as the options ask for it, ready to serve: its settings, its pending input, and a
// controller's end that never blocks. An attached device's own settings go to `original`.
bool prepare_line(const Options& options, Line& line, termios& original, std::string& error) {
  if (!options.attach_path.empty())
    return sensorsim::attach_line(options.attach_path, line, original, error);
  termios settings;
  if (!sensorsim::open_pty_line(line, error) ||
      !sensorsim::untouched_settings(line, settings, error) ||
      !sensorsim::apply_settings(line, settings, error)) {
    return false;
  }
  if (options.pending_given && !options.pending.empty() &&
      !sensorsim::queue_pending(line, options.pending, error)) {
    return false;
  }
  if (options.wrong_settings &&
      !sensorsim::apply_settings(line, sensorsim::wrong_settings(settings), error)) {
    return false;
  }
  fcntl(line.controller, F_SETFL, fcntl(line.controller, F_GETFL) | O_NONBLOCK);
  return true;
}

// Ends the log; a log that could not be written is a failed run.
int close_log(Report& report, const Options& options, int status) {
  int error = 0;
  if (report.close(error))
    return status;
  return fail(kSetupStatus, options.log_path + ": cannot write the log: " + std::strerror(error));
}

// Starts the command, if any, and serves the line until the run ends; returns the exit status.
int run(const Options& options, const std::vector<Step>& steps, const Line& line, Report& report,
        int signals, const sigset_t& saved_mask) {
  pid_t child = -1;
  if (options.command_given) {
    CommandStart start;
    start.argv = options.command;
    start.private_line = options.link_path.empty();
    start.line_path = line.path;
    start.device = options.device;
    start.line_kind = options.line_kind;
    start.mask = saved_mask;
    CommandFailure failure;
    if (!sensorsim::start_command(start, child, failure)) {
      if (!failure.cannot_run)
        return fail(kSetupStatus, failure.message);
      fail(kCannotRunStatus, failure.message);
      report.end("", kCannotRunStatus);
      return close_log(report, options, kCannotRunStatus);
    }
  }
  Server server(reply_player(steps, options), line, report);
  if (options.reload)
    server.reload_on_hangup(options.script_path);
  int status = 0;
  std::string error;
  if (!server.serve(signals, child, status, error)) {
    fail(kSetupStatus, error);
    status = kSetupStatus;
  }
  report.end(server.received(), status);
  return close_log(report, options, status);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!sensorsim::parse_options(argc, argv, options, error))
    return fail(kUsageStatus, error);
  if (options.help) {
    std::fputs(sensorsim::kUsage, stdout);
    return 0;
  }
  if (!sensorsim::check_options(options, error))
    return fail(kUsageStatus, error);
  std::vector<Step> steps;
  if (options.garbage_given) {
    steps = sensorsim::garbage_script(options.garbage, options.seed);
  } else if (!sensorsim::load_script(options.script_path, steps, error)) {
    return fail(kUsageStatus, error);
  }
  if (options.print_reply)
    return print_reply(steps, options);

  FILE* log_file = nullptr;
  if (!options.log_path.empty()) {
    log_file = std::fopen(options.log_path.c_str(), "we");
    if (log_file == nullptr)
      return fail(kSetupStatus, options.log_path + ": " + std::strerror(errno));
  }
  Report report(log_file);

  // Byte times at 115200 baud are under 0.1 ms: ask for timers that keep to that.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  // The stop signals are held from before an attached device is changed, so that none can
  // end the run before its settings are restored.
  Line line;
  int signals = -1;
  sigset_t saved_mask;
  termios original;
  if (!sensorsim::watch_signals(!options.command_given, signals, saved_mask, error) ||
      !prepare_line(options, line, original, error)) {
    return fail(kSetupStatus, error);
  }
  if (!options.link_path.empty() && !sensorsim::make_link(options.link_path, line.path, error))
    return fail(kSetupStatus, error);
  int status = run(options, steps, line, report, signals, saved_mask);
  if (!options.link_path.empty())
    sensorsim::remove_link(options.link_path, line.path);
  if (line.attached())
    sensorsim::apply_settings(line, original, error);  // fails only on a device that is gone
  return status;
}
