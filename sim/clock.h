// The simulator's clock: monotonic nanoseconds, for the reply's schedule and for patience.
#pragma once

#include <time.h>

#include <cstdint>

namespace sensorsim {

/// Nanoseconds on the monotonic clock (from an arbitrary start).
inline int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace sensorsim
