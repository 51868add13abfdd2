// The wall clock in 64 bits, also where the C library's time_t has 32 and ends in 2038.
#pragma once

#include <cstdint>

/// A reading of the wall clock: seconds since the epoch (negative before it) and the
/// nanoseconds past them (0 to 999,999,999), as a timespec holds them.
struct UnixTime {
  int64_t seconds;
  long nanoseconds;
};

/// The wall clock now. Async-signal-safe.
UnixTime unix_time_now();
