// A 32-bit time_t (uClibc-ng 1.0.35 on a 32-bit port; glibc too unless built with
// _TIME_BITS=64) wraps on 2038-01-19. There the clock is read with the kernel's 64-bit call
// (Linux 5.1 and later), and with the C library's own only on a kernel that lacks it.
#include "unix_time.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

UnixTime unix_time_now() {
#ifdef SYS_clock_gettime64
  if constexpr (sizeof(time_t) < sizeof(int64_t)) {
    // The kernel's struct __kernel_timespec.
    struct {
      int64_t tv_sec;
      long long tv_nsec;
    } now;
    if (syscall(SYS_clock_gettime64, CLOCK_REALTIME, &now) == 0)
      return {now.tv_sec, static_cast<long>(now.tv_nsec)};
  }
#endif
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return {now.tv_sec, now.tv_nsec};
}
