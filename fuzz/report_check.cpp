// The report's captured output and its check.
#include "report_check.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzcheck {

bool capture_report() {
  int file = memfd_create("report", 0);
  if (file < 0)
    return false;
  fflush(stdout);
  if (dup2(file, STDOUT_FILENO) < 0)
    return false;
  close(file);
  return true;
}

void check_report_is_whole() {
  fflush(stdout);
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || st.st_size == 0)
    return;
  // Reports of replies the fuzzer makes stay small; a larger one is checked at its end only.
  static char report[1 << 20];
  size_t size = static_cast<size_t>(st.st_size);
  size_t start = size > sizeof report ? size - sizeof report : 0;
  ssize_t got = pread(STDOUT_FILENO, report, size - start, static_cast<off_t>(start));
  if (got != static_cast<ssize_t>(size - start))
    abort();
  if (report[got - 1] != '\n') {
    fprintf(stderr, "report ends in the middle of a line\n");
    abort();
  }
  if (memchr(report, '\0', static_cast<size_t>(got)) != nullptr) {
    fprintf(stderr, "report holds a zero byte\n");
    abort();
  }
  if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
    abort();
}

}  // namespace fuzzcheck
