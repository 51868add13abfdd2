// The monotonic clock in seconds.
#include "clock.h"

#include <time.h>

namespace testsupport {

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace testsupport
