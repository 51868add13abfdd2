// Reads of the serial line, each an open window for the watchdog.
#include "line_io.h"

#include <unistd.h>

#include "watchdog.h"

int read_line(int fd, void* buffer, int count) {
  watchdog_open();
  ssize_t n = read(fd, buffer, static_cast<size_t>(count));
  watchdog_close();
  return static_cast<int>(n);
}

bool read_exactly(int fd, void* buffer, int count) {
  // A read returns as soon as 9 bytes are in, so a longer field may take several reads
  // when its bytes arrive at line rate.
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  for (int got = 0; got < count;) {
    int n = read_line(fd, bytes + got, count - got);
    if (n <= 0)
      return false;
    got += n;
  }
  return true;
}
