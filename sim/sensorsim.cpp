// sensorsim: a simulated sensor controller on a pseudo-terminal. It answers each request byte
// written to the line with a scripted reply, paced like a UART, and reports what it saw.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line_settings.h"
#include "namespace.h"
#include "player.h"
#include "script.h"

namespace {

using sensorsim::Player;
using sensorsim::Step;

constexpr unsigned char request_byte = 0x52;

const char usage_text[] =
    "usage: sensorsim [options] SCRIPT -- COMMAND [ARG...]\n"
    "       sensorsim [options] --link PATH SCRIPT [-- COMMAND [ARG...]]\n"
    "       sensorsim [options] --print-reply SCRIPT\n"
    "\n"
    "Simulates the sensor controller on a pseudo-terminal: every request byte 'R' written to\n"
    "the line is answered with the reply of SCRIPT (or with --garbage, which takes its place).\n"
    "\n"
    "The first form runs COMMAND in a private mount namespace in which the line is at DEVICE,\n"
    "and exits with COMMAND's exit status. The second form makes PATH a symbolic link to the\n"
    "line instead, and serves until COMMAND ends, or without COMMAND until SIGINT or SIGTERM.\n"
    "\n"
    "options:\n"
    "  --device PATH     where COMMAND sees the line (default /dev/ttyS0)\n"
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
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: COMMAND's (128+N when signal N ended it); 2 for bad usage or a bad script;\n"
    "1 when the line or the namespace cannot be set up.\n";

struct Options {
  std::string script_path;
  std::string device = "/dev/ttyS0";
  bool device_given = false;
  std::string log_path;
  std::string link_path;
  bool pending_given = false;
  std::string pending;
  bool wrong_settings = false;
  long rate = 115200;
  sensorsim::LineKind line_kind = sensorsim::LineKind::kPty;
  bool cut_given = false;
  unsigned long long cut = 0;
  bool garbage_given = false;
  unsigned long long garbage = 0;
  bool seed_given = false;
  unsigned long long seed = 1;
  bool print_reply = false;
  bool command_given = false;
  std::vector<char*> command;  // null-terminated when given
};

[[noreturn]] void fail(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("sensorsim: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(status);
}

constexpr int usage_status = 2;
constexpr int setup_status = 1;

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
const char* option_value(int argc, char** argv, int& i, const char* name) {
  const char* arg = argv[i];
  size_t length = std::strlen(name);
  if (arg[length] == '=')
    return arg + length + 1;
  if (i + 1 >= argc)
    fail(usage_status, "option %s needs a value", name);
  return argv[++i];
}

// A whole number from 0 to `max` as the value of `option`.
unsigned long long count_value(const char* option, const char* text, unsigned long long max) {
  bool all_digits = *text != '\0';
  for (const char* p = text; *p != '\0'; ++p) all_digits = all_digits && *p >= '0' && *p <= '9';
  errno = 0;
  unsigned long long value = all_digits ? std::strtoull(text, nullptr, 10) : 0;
  if (!all_digits)
    fail(usage_status, "%s: bad number '%s'", option, text);
  if (errno != 0 || value > max)
    fail(usage_status, "%s: number too large '%s'", option, text);
  return value;
}

Options parse_options(int argc, char** argv) {
  Options options;
  bool script_given = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    auto is = [arg](const char* name) {
      size_t length = std::strlen(name);
      return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
    };
    if (std::strcmp(arg, "--") == 0) {
      options.command_given = true;
      for (int j = i + 1; j < argc; ++j) options.command.push_back(argv[j]);
      if (options.command.empty())
        fail(usage_status, "no command after '--'");
      options.command.push_back(nullptr);
      break;
    }
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      std::fputs(usage_text, stdout);
      std::exit(0);
    } else if (is("--device")) {
      options.device = option_value(argc, argv, i, "--device");
      options.device_given = true;
    } else if (is("--log")) {
      options.log_path = option_value(argc, argv, i, "--log");
    } else if (is("--link")) {
      options.link_path = option_value(argc, argv, i, "--link");
      if (options.link_path.empty())
        fail(usage_status, "--link needs a path");
    } else if (is("--pending")) {
      std::string error;
      if (!sensorsim::parse_bytes(option_value(argc, argv, i, "--pending"), options.pending,
                                  error)) {
        fail(usage_status, "--pending: %s", error.c_str());
      }
      options.pending_given = true;
    } else if (is("--rate")) {
      std::string error;
      if (!sensorsim::parse_baud(option_value(argc, argv, i, "--rate"), options.rate, error)) {
        fail(usage_status, "--rate: %s", error.c_str());
      }
    } else if (is("--line")) {
      const char* kind = option_value(argc, argv, i, "--line");
      if (std::strcmp(kind, "pty") == 0) {
        options.line_kind = sensorsim::LineKind::kPty;
      } else if (std::strcmp(kind, "absent") == 0) {
        options.line_kind = sensorsim::LineKind::kAbsent;
      } else if (std::strcmp(kind, "file") == 0) {
        options.line_kind = sensorsim::LineKind::kFile;
      } else {
        fail(usage_status, "--line: '%s' is not pty, absent or file", kind);
      }
    } else if (is("--cut")) {
      options.cut = count_value("--cut", option_value(argc, argv, i, "--cut"), ~0ull);
      options.cut_given = true;
    } else if (is("--garbage")) {
      options.garbage = count_value("--garbage", option_value(argc, argv, i, "--garbage"),
                                    sensorsim::max_garbage);
      options.garbage_given = true;
    } else if (is("--seed")) {
      options.seed = count_value("--seed", option_value(argc, argv, i, "--seed"), ~0ull);
      options.seed_given = true;
    } else if (std::strcmp(arg, "--print-reply") == 0) {
      options.print_reply = true;
    } else if (std::strcmp(arg, "--wrong-settings") == 0) {
      options.wrong_settings = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      fail(usage_status, "unknown option '%s' (see sensorsim --help)", arg);
    } else if (!script_given) {
      options.script_path = arg;
      script_given = true;
    } else {
      fail(usage_status, "unexpected argument '%s' (is '--' missing before the command?)", arg);
    }
  }
  if (options.garbage_given && script_given)
    fail(usage_status, "--garbage takes the place of SCRIPT: give one of them");
  if (options.seed_given && !options.garbage_given)
    fail(usage_status, "--seed needs --garbage");
  if (!script_given && !options.garbage_given)
    fail(usage_status, "no script given (see sensorsim --help)");
  if (options.print_reply) {
    if (options.command_given || !options.link_path.empty())
      fail(usage_status, "--print-reply runs no command and makes no link");
    return options;
  }
  if (options.link_path.empty()) {
    if (!options.command_given)
      fail(usage_status, "no command given: SCRIPT -- COMMAND [ARG...]");
    if (options.device.empty() || options.device[0] != '/') {
      fail(usage_status, "--device needs an absolute path");
    }
    if (options.device == "/")
      fail(usage_status, "--device needs a path other than /");
  } else if (options.device_given || options.line_kind != sensorsim::LineKind::kPty) {
    fail(usage_status, "--device and --line cannot be used with --link");
  }
  return options;
}

std::vector<Step> load_script(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr)
    fail(usage_status, "%s: %s", path.c_str(), std::strerror(errno));
  std::string text;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  bool read_error = std::ferror(file) != 0;
  int saved = errno;
  std::fclose(file);
  if (read_error)
    fail(usage_status, "%s: %s", path.c_str(), std::strerror(saved));
  std::vector<Step> steps;
  sensorsim::ParseError error;
  if (!sensorsim::parse_script(text, steps, error)) {
    fail(usage_status, "%s:%d: %s", path.c_str(), error.line, error.message.c_str());
  }
  return steps;
}

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The report of --log: one line per item, flushed as it is written.
class Report {
 public:
  explicit Report(FILE* file) : file_(file) {}
  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (file_ == nullptr)
      return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  void close() {
    if (file_ != nullptr)
      std::fclose(file_);
    file_ = nullptr;
  }

 private:
  FILE* file_;
};

// The pseudo-terminal: the master end is the controller's side, the slave end the line.
struct Line {
  int master = -1;
  int slave = -1;  // held for the whole run: the command's close never hangs up the master
  std::string slave_path;
};

Line open_line() {
  Line line;
  line.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.master < 0)
    fail(setup_status, "cannot open a pseudo-terminal: %s", std::strerror(errno));
  char name[128];
  if (grantpt(line.master) != 0 || unlockpt(line.master) != 0 ||
      ptsname_r(line.master, name, sizeof name) != 0) {
    fail(setup_status, "cannot set up the pseudo-terminal: %s", std::strerror(errno));
  }
  line.slave_path = name;
  line.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.slave < 0)
    fail(setup_status, "cannot open %s: %s", name, std::strerror(errno));
  return line;
}

void apply(const Line& line, const termios& settings) {
  if (tcsetattr(line.slave, TCSANOW, &settings) != 0) {
    fail(setup_status, "cannot set the line settings: %s", std::strerror(errno));
  }
}

// Raw, no echo, 9600 baud: the state of an untouched serial port.
termios raw_settings(const Line& line) {
  termios settings;
  if (tcgetattr(line.slave, &settings) != 0) {
    fail(setup_status, "cannot read the line settings: %s", std::strerror(errno));
  }
  cfmakeraw(&settings);
  settings.c_oflag &= ~ONLCR;
  settings.c_lflag &= ~(ECHOE | ECHOK | ECHOCTL | ECHOKE | ECHOPRT);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return settings;
}

// Settings a reader must undo: canonical input with echo, CR/NL translation, stripping to
// 7 bits, software flow control, two stop bits, output post-processing and the wrong speed.
termios wrong_settings(termios settings) {
  settings.c_iflag |= ICRNL | INLCR | IXON | IXOFF | ISTRIP;
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_cflag |= CSTOPB;
  settings.c_lflag |= ICANON | ECHO;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return settings;
}

// Puts `bytes` into the line's input queue and waits until the line discipline holds them all.
void queue_pending(const Line& line, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(line.master, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      fail(setup_status, "cannot queue the pending bytes: %s", std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  const int64_t give_up = now_ns() + 5'000'000'000;
  for (;;) {
    int queued = 0;
    if (ioctl(line.slave, FIONREAD, &queued) != 0) {
      fail(setup_status, "cannot count the pending bytes: %s", std::strerror(errno));
    }
    if (queued >= static_cast<int>(bytes.size()))
      return;
    if (now_ns() > give_up) {
      fail(setup_status, "the pending bytes did not reach the line (%d of %zu)", queued,
           bytes.size());
    }
    usleep(1000);
  }
}

// The symbolic link of --link: made at the start, removed at the end if it is still ours.
struct Link {
  std::string path;
  std::string target;

  void make() {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode))
        fail(setup_status, "%s exists and is not a symbolic link", path.c_str());
      if (unlink(path.c_str()) != 0) {
        fail(setup_status, "cannot remove the old link %s: %s", path.c_str(), std::strerror(errno));
      }
    }
    if (symlink(target.c_str(), path.c_str()) != 0) {
      fail(setup_status, "cannot make the link %s: %s", path.c_str(), std::strerror(errno));
    }
  }

  void remove() const {
    if (path.empty())
      return;
    char current[4096];
    ssize_t length = readlink(path.c_str(), current, sizeof current - 1);
    if (length < 0)
      return;
    current[length] = '\0';
    if (target == current)
      unlink(path.c_str());
  }
};

Link active_link;

[[noreturn]] void fail_unlinked(int status, const std::string& message) {
  active_link.remove();
  fail(status, "%s", message.c_str());
}

std::string hex_bytes(const std::string& bytes) {
  std::string text;
  char pair[4];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, " %02x", byte);
    text += pair;
  }
  return text;
}

// How the child tells the parent, through a close-on-exec pipe, that it never got to run the
// command: a kind byte ('N' set-up, 'E' exec) and a message. Silence means exec succeeded.
[[noreturn]] void child_failed(int pipe_fd, char kind, const std::string& message) {
  std::string text = kind + message;
  ssize_t ignored = write(pipe_fd, text.data(), text.size());
  (void)ignored;
  _exit(kind == 'E' ? 127 : setup_status);
}

class Server {
 public:
  Server(const std::vector<Step>& steps, const Options& options, const Line& line, Report& report)
      : line_(line), report_(report), player_(steps, options.rate) {
    if (options.cut_given)
      player_.cut_after(options.cut);
  }

  // Serves until the child ends (or, with no child, until a stop signal); returns the status.
  int serve(int signals, pid_t child) {
    bool stopping = false;
    int status = 0;
    std::string output;  // the part of a due write that the master has not taken yet
    while (!stopping) {
      int64_t now = now_ns();
      int64_t due = 0;
      std::string_view chunk;
      bool have_chunk = output.empty() && player_.next(due, chunk);
      if (have_chunk && due <= now) {
        output.assign(chunk);
        player_.advance(now);
        have_chunk = false;
      }
      if (!output.empty()) {
        ssize_t n = write(line_.master, output.data(), output.size());
        if (n > 0)
          output.erase(0, static_cast<size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
          output.clear();
        if (output.empty())
          continue;  // the next byte may already be due
      }
      pollfd fds[2] = {
          {signals, POLLIN, 0},
          {line_.master, static_cast<short>(POLLIN | (output.empty() ? 0 : POLLOUT)), 0}};
      timespec timeout{};
      timespec* wait = nullptr;
      if (have_chunk) {
        int64_t left = due - now;
        timeout.tv_sec = left / 1000000000;
        timeout.tv_nsec = left % 1000000000;
        wait = &timeout;
      }
      if (ppoll(fds, 2, wait, nullptr) < 0) {
        if (errno == EINTR)
          continue;
        fail_unlinked(setup_status, std::string("poll: ") + std::strerror(errno));
      }
      if (fds[1].revents & POLLIN)
        receive();
      if (fds[0].revents & POLLIN) {
        signalfd_siginfo info;
        while (read(signals, &info, sizeof info) == sizeof info) {
          int signal_number = static_cast<int>(info.ssi_signo);
          if (signal_number == SIGCHLD) {
            if (child > 0 && finished(child, status))
              stopping = true;
          } else if (child > 0) {
            // Pass on a stop request; one that came from the terminal reached the child already.
            if (info.ssi_code != SI_KERNEL)
              kill(child, signal_number);
          } else {
            stopping = true;
          }
        }
      }
    }
    player_.stop();
    drain();
    return status;
  }

  const std::string& received() const { return received_; }

 private:
  static bool finished(pid_t child, int& status) {
    int wstatus = 0;
    pid_t pid = waitpid(child, &wstatus, WNOHANG);
    if (pid != child)
      return false;
    if (WIFSIGNALED(wstatus)) {
      status = 128 + WTERMSIG(wstatus);
    } else {
      status = WEXITSTATUS(wstatus);
    }
    return true;
  }

  // Takes in what the command wrote to the line; each request byte is reported with the line
  // settings in force and, while `serving`, starts a reply.
  void receive(bool serving = true) {
    unsigned char buffer[4096];
    ssize_t n = read(line_.master, buffer, sizeof buffer);
    for (ssize_t i = 0; i < n; ++i) {
      received_ += static_cast<char>(buffer[i]);
      if (buffer[i] == request_byte)
        request(serving);
    }
  }

  void request(bool serving) {
    ++requests_;
    report_.line("request %d", requests_);
    termios settings;
    if (tcgetattr(line_.slave, &settings) == 0) {
      report_.line("settings %s", sensorsim::describe_settings(settings).c_str());
    } else {
      report_.line("settings unknown (%s)", std::strerror(errno));
    }
    if (serving)
      player_.start(now_ns());
  }

  // What the command wrote just before it ended may still be on its way through the pty (the
  // kernel hands it over to the master side asynchronously). A marker written on the slave side
  // now queues behind it: once the marker has come through, everything has. Bytes of 0x80 and
  // above pass any output processing unchanged. If the marker cannot be written (output stopped
  // by flow control), a short quiet spell has to do.
  void drain() {
    static const char marker[] = "\xfe\xed\xfa\xce\xd1\xa9\xee\xb7";
    const size_t received_before = received_.size();
    int flags = fcntl(line_.slave, F_GETFL);
    fcntl(line_.slave, F_SETFL, flags | O_NONBLOCK);
    ssize_t written = write(line_.slave, marker, sizeof marker - 1);
    fcntl(line_.slave, F_SETFL, flags);
    pollfd fd = {line_.master, POLLIN, 0};
    if (written <= 0) {
      while (poll(&fd, 1, 20) > 0 && (fd.revents & POLLIN)) receive(false);
      return;
    }
    const std::string_view tail(marker, static_cast<size_t>(written));
    const int64_t give_up = now_ns() + 2'000'000'000;
    while (!(received_.size() >= received_before + tail.size() && received_.ends_with(tail))) {
      int64_t left_ms = (give_up - now_ns()) / 1'000'000;
      if (left_ms <= 0 || poll(&fd, 1, static_cast<int>(left_ms)) <= 0)
        break;
      if (fd.revents & POLLIN)
        receive(false);
    }
    if (received_.ends_with(tail))
      received_.resize(received_.size() - tail.size());
  }

  const Line& line_;
  Report& report_;
  Player player_;
  std::string received_;
  int requests_ = 0;
};

}  // namespace

// The bytes of one reply, as the controller would send them for a request, without the pacing.
int print_reply(const std::vector<Step>& steps, const Options& options) {
  Player player(steps, options.rate);
  if (options.cut_given)
    player.cut_after(options.cut);
  player.start(0);
  int64_t when = 0;
  std::string_view bytes;
  while (player.next(when, bytes)) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      break;
    player.advance(when);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    fail(setup_status, "cannot write the reply: %s", std::strerror(errno));
  return 0;
}

int main(int argc, char** argv) {
  Options options = parse_options(argc, argv);
  std::vector<Step> steps = options.garbage_given
                                ? sensorsim::garbage_script(options.garbage, options.seed)
                                : load_script(options.script_path);
  if (options.print_reply)
    return print_reply(steps, options);

  FILE* log_file = nullptr;
  if (!options.log_path.empty()) {
    log_file = std::fopen(options.log_path.c_str(), "we");
    if (log_file == nullptr) {
      fail(setup_status, "%s: %s", options.log_path.c_str(), std::strerror(errno));
    }
  }
  Report report(log_file);

  // Byte times at 115200 baud are under 0.1 ms: ask for timers that keep to that.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  Line line = open_line();
  termios settings = raw_settings(line);
  apply(line, settings);
  if (options.pending_given && !options.pending.empty())
    queue_pending(line, options.pending);
  if (options.wrong_settings)
    apply(line, wrong_settings(settings));
  fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK);

  sigset_t stop_signals, saved_mask;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGCHLD);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  sigprocmask(SIG_BLOCK, &stop_signals, &saved_mask);
  int signals = signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0)
    fail(setup_status, "signalfd: %s", std::strerror(errno));

  bool namespace_mode = options.link_path.empty();
  if (!namespace_mode) {
    active_link.path = options.link_path;
    active_link.target = line.slave_path;
    active_link.make();
  }

  pid_t child = -1;
  if (options.command_given) {
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0) {
      fail_unlinked(setup_status, std::string("pipe: ") + std::strerror(errno));
    }
    child = fork();
    if (child < 0)
      fail_unlinked(setup_status, std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
      close(report_pipe[0]);
      sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
      std::string error;
      if (namespace_mode && !sensorsim::enter_private_line(line.slave_path, options.device,
                                                           options.line_kind, error)) {
        child_failed(report_pipe[1], 'N', error);
      }
      execvp(options.command[0], options.command.data());
      child_failed(report_pipe[1], 'E',
                   std::string("cannot run ") + options.command[0] + ": " + std::strerror(errno));
    }
    close(report_pipe[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(report_pipe[0], buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        break;
      message.append(buffer, static_cast<size_t>(n));
    }
    close(report_pipe[0]);
    if (!message.empty()) {
      int wstatus;
      while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
      }
      if (message[0] == 'N')
        fail_unlinked(setup_status, message.substr(1));
      std::fprintf(stderr, "sensorsim: %s\n", message.c_str() + 1);
      report.line("received");
      report.line("exit 127");
      active_link.remove();
      return 127;
    }
  }

  Server server(steps, options, line, report);
  int status = server.serve(signals, child);
  report.line("received%s", hex_bytes(server.received()).c_str());
  report.line("exit %d", status);
  report.close();
  active_link.remove();
  return status;
}
