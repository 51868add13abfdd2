// The tests' clock: monotonic seconds, for timing a child and for waiting with patience.
#pragma once

namespace testsupport {

/// Seconds on the monotonic clock (from an arbitrary start).
double now_seconds();

}  // namespace testsupport
