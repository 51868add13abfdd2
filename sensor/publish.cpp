// The temporary files are ".NAME.new-0" to ".NAME.new-7" beside NAME. A pass takes the first
// that no other pass holds, by an exclusive flock that it keeps until it ends and that the
// kernel ends however it ends: two passes never share one, and a file that a killed pass left
// is taken over (emptied) by the next pass, or removed by it when that pass takes a lower one.
//
// The document is fsynced before the rename: on a tmpfs that costs nothing, and on a disk or
// flash it keeps a power cut from leaving a renamed but empty file. The rename itself is not
// made durable: after a power cut the folder holds the last document or the one before, both
// whole.
#include "publish.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kSuffix[] = ".new-0";
constexpr char kSlots = 8;

const char* published;
char temporary[PATH_MAX];
char* slot;  // the number at the end of `temporary`
int temporary_fd = -1;

// Opens the temporary file of the slot `number` (made when `make` says so) and locks it: -1
// when a live pass holds it, or there is none. A pass that has renamed its file away may have
// held the same file until it ended: it is ours only if the name still leads to it.
int take_slot(char number, bool make) {
  *slot = number;
  int fd = open(temporary, O_RDWR | O_NOFOLLOW | O_CLOEXEC | (make ? O_CREAT : 0), 0666);
  if (fd < 0)
    return -1;
  struct stat held, named;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && stat(temporary, &named) == 0 &&
      held.st_ino == named.st_ino && held.st_dev == named.st_dev && S_ISREG(held.st_mode))
    return fd;
  close(fd);
  return -1;
}

}  // namespace

bool write_all(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    text += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool publish_open(const char* path) {
  const char* slash = strrchr(path, '/');
  const size_t folder_size = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  const size_t base_size = strlen(path) - folder_size;
  if (folder_size + 1 + base_size + sizeof kSuffix > sizeof temporary) {
    errno = ENAMETOOLONG;
    return false;
  }
  char* end = temporary;
  memcpy(end, path, folder_size);
  end += folder_size;
  *end++ = '.';
  memcpy(end, path + folder_size, base_size);
  end += base_size;
  memcpy(end, kSuffix, sizeof kSuffix);
  slot = end + sizeof kSuffix - 2;

  int fd = -1;
  char number = '0';
  for (; number < '0' + kSlots && fd < 0; ++number) fd = take_slot(number, true);
  if (fd < 0) {
    if (errno == 0 || errno == EWOULDBLOCK)
      errno = EBUSY;
    return false;
  }
  // What killed passes left in the slots above this one goes; slots that live passes hold
  // stay.
  const char mine = static_cast<char>(number - 1);
  for (; number < '0' + kSlots; ++number) {
    int left = take_slot(number, false);
    if (left >= 0) {
      unlink(temporary);
      close(left);
    }
  }
  *slot = mine;
  // A file that a killed pass left holds some of its document.
  if (ftruncate(fd, 0) != 0) {
    close(fd);
    return false;
  }
  temporary_fd = fd;
  published = path;
  return true;
}

bool publish(const char* text, size_t size) {
  if (temporary_fd < 0) {
    errno = EBADF;
    return false;
  }
  if (write_all(temporary_fd, text, size) && fsync(temporary_fd) == 0 &&
      rename(temporary, published) == 0)
    return true;
  const int error = errno;
  unlink(temporary);
  errno = error;
  return false;
}
