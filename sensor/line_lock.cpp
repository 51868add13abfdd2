// The exclusive lock on the line, taken once the line is open and before anything is done on
// it. flock, not TIOCEXCL: it binds root as well, and is released when the last descriptor
// of the open line closes, a killed pass's included.
#include "line_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How often a waiting pass tries the lock again: a freed line is taken within this, and the
// wait's count of tries needs no clock.
constexpr unsigned kTriesPerSecond = 100;
constexpr useconds_t kRetryMicroseconds = 1000000 / kTriesPerSecond;

}  // namespace

bool hold_line(int fd, unsigned seconds) {
  unsigned tries = seconds * kTriesPerSecond;
  while (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    if (tries-- == 0)
      return false;
    usleep(kRetryMicroseconds);
  }
  return true;
}
