// The exclusive lock on the line, taken once the line is open and before anything is done on
// it. flock, not TIOCEXCL: it binds root as well, and is released when the last descriptor
// of the open line closes, a killed pass's included.
#include "line_lock.h"

#include <sys/file.h>
#include <time.h>

#include <cerrno>

namespace {

// How often a waiting pass tries the lock again.
constexpr long kRetryNanoseconds = 10 * 1000 * 1000;

double monotonic_seconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

bool hold_line(int fd, unsigned seconds) {
  if (fd < 0)
    return true;
  const double deadline = monotonic_seconds() + seconds;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return true;
    if (monotonic_seconds() >= deadline)
      return false;
    const timespec retry = {0, kRetryNanoseconds};
    nanosleep(&retry, nullptr);
  }
}
