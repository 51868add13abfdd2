// Writing a whole text to a descriptor.
#include "write_whole.h"

#include <unistd.h>

#include <cerrno>

bool write_whole(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, text, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    text += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}
