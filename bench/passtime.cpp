// passtime: runs a command and records its wall time, from just before it is started to just
// after it has ended, to the microsecond. A benchmark tool of the host.
//
//   passtime OUTPUT COMMAND [ARG...]
//
// Appends one line to OUTPUT: the wall time in milliseconds with three decimals. Exits with
// the command's exit status (128 + N when signal N ended it), 127 when it cannot be started.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

long long now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: passtime OUTPUT COMMAND [ARG...]\n", stderr);
    return 2;
  }
  // Opened before the clock starts, so that the measured span holds the command alone.
  FILE* output = std::fopen(argv[1], "a");
  if (output == nullptr) {
    std::fprintf(stderr, "passtime: %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  pid_t child = 0;
  long long start = now_ns();
  int error = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ);
  if (error != 0) {
    std::fprintf(stderr, "passtime: cannot run %s: %s\n", argv[2], std::strerror(error));
    return 127;
  }
  int wstatus = 0;
  while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  long long end = now_ns();
  std::fprintf(output, "%.3f\n", static_cast<double>(end - start) / 1e6);
  std::fclose(output);
  if (WIFSIGNALED(wstatus))
    return 128 + WTERMSIG(wstatus);
  return WEXITSTATUS(wstatus);
}
