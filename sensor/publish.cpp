// The temporary file is ".NAME.new-XXXXXX" beside NAME, unique to its pass (mkstemp), and
// locked (flock) for as long as the pass lives, which the kernel ends however the pass ends.
// A temporary file that no pass holds locked is what a killed pass left, and goes.
//
// The document is fsynced before the rename: on a tmpfs that costs nothing, and on a disk or
// flash it keeps a power cut from leaving a renamed but empty file. The rename itself is not
// made durable: after a power cut the folder holds the last document or the one before, both
// whole.
#include "publish.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kSuffix[] = ".new-XXXXXX";
constexpr size_t kSuffixSize = sizeof kSuffix - 1;

const char* published;
char temporary[PATH_MAX];
int temporary_fd = -1;

// Removes the temporary file `name` of the folder `dir` unless a live pass holds it.
void remove_if_left(int dir, const char* name) {
  int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return;
  struct stat held, named;
  // Still the file that was opened, once locked: unlinking by name must not take another.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
      fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(held.st_mode) &&
      held.st_ino == named.st_ino && held.st_dev == named.st_dev)
    unlinkat(dir, name, 0);
  close(fd);
}

// Removes the temporary files of `base` in the folder `folder` that no pass holds.
void remove_left_files(const char* folder, const char* base) {
  DIR* dir = opendir(folder);
  if (dir == nullptr)
    return;
  const size_t base_size = strlen(base);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && strncmp(name + 1, base, base_size) == 0 &&
        strlen(name) == 1 + base_size + kSuffixSize &&
        strncmp(name + 1 + base_size, kSuffix, kSuffixSize - 6) == 0)
      remove_if_left(dirfd(dir), name);
  }
  closedir(dir);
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
  const int folder_size = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
  const char* base = path + folder_size;
  int size = snprintf(temporary, sizeof temporary, "%.*s.%s%s", folder_size, path, base, kSuffix);
  if (size < 0 || static_cast<size_t>(size) >= sizeof temporary) {
    errno = ENAMETOOLONG;
    return false;
  }
  char folder[PATH_MAX];
  if (folder_size == 0)
    strcpy(folder, ".");
  else
    snprintf(folder, sizeof folder, "%.*s", folder_size, path);
  remove_left_files(folder, base);

  // Another pass's clean-up may take a file between its making and its lock (it then counts
  // no links): a new one.
  const size_t template_start = static_cast<size_t>(size) - 6;
  for (int tries = 0; tries < 8; ++tries) {
    memcpy(temporary + template_start, "XXXXXX", 6);
    int fd = mkstemp(temporary);
    if (fd < 0)
      return false;
    struct stat made;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &made) == 0 && made.st_nlink > 0) {
      // Readable as a file written by the shell's redirection is: the server that serves it
      // runs as another user.
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      temporary_fd = fd;
      published = path;
      return true;
    }
    close(fd);
  }
  errno = EAGAIN;
  return false;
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
