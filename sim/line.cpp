// The line on a pseudo-terminal: opening it, its settings, and input left waiting on it.
#include "line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "clock.h"

namespace sensorsim {
namespace {

// How long queued bytes may take to reach the line discipline.
constexpr int64_t kPendingPatienceNs = 5'000'000'000;

// "what: the error of the call that just failed".
std::string failed(const std::string& what) {
  // errno is copied first, because building the message may allocate, and a library call on the
  // way could overwrite it before strerror reads it.
  const int number = errno;
  return what + ": " + std::strerror(number);
}

}  // namespace

bool open_pty_line(Line& line, std::string& error) {
  line.controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.controller < 0) {
    error = failed("cannot open a pseudo-terminal");
    return false;
  }
  char name[128];
  if (grantpt(line.controller) != 0 || unlockpt(line.controller) != 0 ||
      ptsname_r(line.controller, name, sizeof name) != 0) {
    error = failed("cannot set up the pseudo-terminal");
    return false;
  }
  line.path = name;
  // O_NOCTTY keeps the terminal from becoming the simulator's controlling terminal. The descriptor
  // stays open after the function returns.
  line.reader = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.reader < 0) {
    error = std::string("cannot open ") + failed(name);
    return false;
  }
  return true;
}

bool untouched_settings(const Line& line, termios& settings, std::string& error) {
  if (tcgetattr(line.reader, &settings) != 0) {
    error = failed("cannot read the line settings");
    return false;
  }
  cfmakeraw(&settings);
  // cfmakeraw turns off OPOST, ECHO and ICANON but leaves the flags that only refine them. They
  // have no effect now, yet describe_settings would still name them, so they are cleared too.
  settings.c_oflag &= ~ONLCR;
  settings.c_lflag &= ~(ECHOE | ECHOK | ECHOCTL | ECHOKE | ECHOPRT);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return true;
}

termios wrong_settings(termios settings) {
  settings.c_iflag |= ICRNL | INLCR | IXON | IXOFF | ISTRIP;
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_cflag |= CSTOPB;
  settings.c_lflag |= ICANON | ECHO;
  // While ICANON is on, reads go by lines and these two do not count; they take effect once a
  // reader turns canonical input off.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return settings;
}

bool apply_settings(const Line& line, const termios& settings, std::string& error) {
  if (tcsetattr(line.reader, TCSANOW, &settings) != 0) {
    error = failed("cannot set the line settings");
    return false;
  }
  return true;
}

bool queue_pending(const Line& line, const std::string& bytes, std::string& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(line.controller, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A write may take only part: of 10 bytes it may accept 6, and the next round offers the other
    // 4. A result of 0 counts as failure, so the loop cannot spin without progress.
    if (n <= 0) {
      error = failed("cannot queue the pending bytes");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // A finished write on the master does not mean that the slave can read the bytes yet, so the
  // slave's own count is polled. In canonical mode that count covers only completed lines, so
  // bytes without a line end would run into the time limit.
  const int64_t give_up = now_ns() + kPendingPatienceNs;
  for (;;) {
    int queued = 0;
    if (ioctl(line.reader, FIONREAD, &queued) != 0) {
      error = failed("cannot count the pending bytes");
      return false;
    }
    // Bytes queued earlier count as well. For empty `bytes` the first count is already enough.
    if (queued >= static_cast<int>(bytes.size()))
      return true;
    if (now_ns() > give_up) {
      error = "the pending bytes did not reach the line (" + std::to_string(queued) + " of " +
              std::to_string(bytes.size()) + ")";
      return false;
    }
    usleep(1000);
  }
}

}  // namespace sensorsim
