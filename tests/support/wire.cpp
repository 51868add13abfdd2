// The wire's processes: socat between the two pseudo-terminals, sensorsim in the background.
#include "wire.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "clock.h"
#include "files.h"

namespace testsupport {
namespace {

// How long socat's ends, sensorsim's attaching and its end may take on a loaded machine.
constexpr double kPatienceSeconds = 10.0;
constexpr useconds_t kPollMicroseconds = 2000;

// Whether socat has set the terminal up as asked (raw, no echo). It makes the link first and
// sets the terminal up after: settings read in between are the pseudo-terminal's defaults.
bool set_up_by_socat(int fd) {
  termios settings{};
  return tcgetattr(fd, &settings) == 0 && (settings.c_lflag & (ICANON | ECHO)) == 0;
}

// The terminal at `path`, opened when it is there and set up, within the patience; -1 if it
// never is.
int open_when_there(const std::string& path) {
  const double give_up = now_seconds() + kPatienceSeconds;
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && set_up_by_socat(fd))
      return fd;
    if (fd >= 0)
      close(fd);
    if (now_seconds() > give_up)
      return -1;
    usleep(kPollMicroseconds);
  }
}

}  // namespace

Wire::Wire(const std::string& dir) : board_(dir + "/board"), adapter_(dir + "/adapter") {
  socat_ = spawn({"socat", "pty,raw,echo=0,link=" + board_, "pty,raw,echo=0,link=" + adapter_});
  board_fd_ = open_when_there(board_);
  adapter_fd_ = open_when_there(adapter_);
  if (board_fd_ < 0 || adapter_fd_ < 0)
    ADD_FAILURE() << "socat made no wire at " << dir << ": " << std::strerror(errno);
}

Wire::~Wire() {
  close(board_fd_);
  close(adapter_fd_);
  if (socat_ > 0) {
    kill(socat_, SIGTERM);
    while (waitpid(socat_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

AttachedController::AttachedController(const std::string& device,
                                       const std::vector<std::string>& args, const std::string& dir)
    : out_path_(dir + "/sensorsim.out"), err_path_(dir + "/sensorsim.err") {
  std::vector<std::string> argv{tool_path("SENSORSIM"), "--attach", device};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions streams;
  streams.out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  streams.err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = spawn(argv, streams);
  close(streams.out);
  close(streams.err);
  // Serving starts right after the device is set: a request written from then on is answered.
  const int fd = open_when_there(device);
  const double give_up = now_seconds() + kPatienceSeconds;
  termios settings;
  while (pid_ > 0) {
    if (tcgetattr(fd, &settings) != 0) {
      ADD_FAILURE() << "cannot read the settings of " << device << ": " << std::strerror(errno);
      break;
    }
    if (cfgetospeed(&settings) == B115200)
      break;
    int wstatus = 0;
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      pid_ = -1;
      ADD_FAILURE() << "sensorsim ended with " << exit_status(wstatus)
                    << " before it attached: " << read_file(err_path_);
    } else if (now_seconds() > give_up) {
      ADD_FAILURE() << "sensorsim did not attach to " << device;
      break;
    }
    usleep(kPollMicroseconds);
  }
  close(fd);
}

AttachedController::~AttachedController() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

Outcome AttachedController::stop(int signal) {
  if (pid_ > 0)
    kill(pid_, signal);
  return wait(kPatienceSeconds);
}

Outcome AttachedController::wait(double seconds) {
  const double give_up = now_seconds() + seconds;
  while (pid_ > 0) {
    int wstatus = 0;
    pid_t pid = waitpid(pid_, &wstatus, WNOHANG);
    if (pid == pid_) {
      pid_ = -1;
      return collect(wstatus);
    }
    if (pid < 0 && errno != EINTR)
      break;
    if (now_seconds() > give_up) {
      ADD_FAILURE() << "sensorsim did not end within " << seconds << " s";
      break;
    }
    usleep(kPollMicroseconds);
  }
  Outcome none;
  none.err = read_file(err_path_);
  return none;
}

Outcome AttachedController::collect(int wstatus) {
  Outcome outcome;
  outcome.out = read_file(out_path_);
  outcome.err = read_file(err_path_);
  outcome.status = exit_status(wstatus);
  outcome.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  return outcome;
}

std::vector<std::string> on_line(const std::string& line, const std::string& device,
                                 const std::vector<std::string>& command) {
  std::vector<std::string> argv{tool_path("BIND_LINE"), line, device};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

std::string stty_settings(const std::string& path) {
  Outcome outcome = run({"stty", "-g", "-F", path});
  EXPECT_EQ(outcome.status, 0) << "stty -F " << path << ": " << outcome.err;
  return outcome.out;
}

}  // namespace testsupport
