// The temporary files are ".NAME.new-0" to ".NAME.new-7" beside NAME. A pass takes the first
// that no other pass holds, by an exclusive flock that it keeps until it ends and that the
// kernel ends however it ends: two passes never share one, and a file that a killed pass left
// is taken over (emptied) by the next pass, or removed by it when that pass takes a lower one.
//
// Only a file that a pass of this user can have made is ever opened at a temporary name: one
// made here (O_EXCL), or a regular file of this user with one link, which a killed pass left.
// Anything else there (another user's file, a hard link to a file elsewhere, a folder, a
// symbolic link, a node) is left as it is. So that no other user can put anything there, the
// folder must be writable by its owner alone, and that owner must be root or the pass's user:
// a folder that others may write (even a sticky one such as /tmp) would let them take every
// name a pass can use. The temporary file is private (0600) until the whole document is in it;
// then it gets the mode a shell redirection gives, and is renamed.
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
mode_t document_mode;

// What is at a temporary name.
enum class Slot {
  kTaken,    // this pass's now, open and locked
  kAbsent,   // nothing
  kHeld,     // a live pass's
  kForeign,  // a file that no pass of this user made: left as it is
  kFailed,   // a step failed (errno says why)
};

// A file that a pass of this user made and a killed one left: regular, of this user, and
// named nowhere else.
bool own_leftover(const struct stat& file) {
  return S_ISREG(file.st_mode) && file.st_uid == geteuid() && file.st_nlink == 1;
}

// Closes `fd`, keeping errno.
void close_keeping_errno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

// Takes the slot `number` into `fd`: makes its file when there is none and `make` says so,
// or takes over the file that a killed pass left there. A pass that has renamed its file away
// may have held the same file until it ended: it is ours only if the name still leads to it.
Slot take_slot(char number, bool make, int& fd) {
  *slot = number;
  if (make) {
    fd = open(temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Slot::kTaken;
      // Another pass took the new file over before this one locked it: it is that pass's.
      const bool held = errno == EWOULDBLOCK;
      close_keeping_errno(fd);
      if (held)
        return Slot::kHeld;
      const int error = errno;
      unlink(temporary);
      errno = error;
      return Slot::kFailed;
    }
    if (errno != EEXIST)
      return Slot::kFailed;
  }
  struct stat named;
  if (lstat(temporary, &named) != 0)
    return errno == ENOENT ? Slot::kAbsent : Slot::kFailed;
  if (!own_leftover(named))
    return Slot::kForeign;
  fd = open(temporary, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT ? Slot::kAbsent : Slot::kFailed;
  struct stat held;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool live = errno == EWOULDBLOCK;
    close_keeping_errno(fd);
    return live ? Slot::kHeld : Slot::kFailed;
  }
  if (fstat(fd, &held) != 0) {
    close_keeping_errno(fd);
    return Slot::kFailed;
  }
  if (lstat(temporary, &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    close(fd);
    return Slot::kHeld;
  }
  if (!own_leftover(held)) {
    close(fd);
    return Slot::kForeign;
  }
  return Slot::kTaken;
}

// fsync, resumed after a signal.
bool sync_all(int fd) {
  while (fsync(fd) != 0)
    if (errno != EINTR)
      return false;
  return true;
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

bool publish_open(const char* path, void (*left_alone)(const char* name), const char** refusal) {
  *refusal = nullptr;
  const char* slash = strrchr(path, '/');
  const size_t folder_size = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  const size_t base_size = strlen(path) - folder_size;
  if (folder_size + 1 + base_size + sizeof kSuffix > sizeof temporary) {
    errno = ENAMETOOLONG;
    return false;
  }
  // The path is replaced by a rename: only a regular file may be there (a device, a FIFO or a
  // symbolic link would be replaced by the document, not written through).
  struct stat target;
  if (lstat(path, &target) == 0) {
    if (!S_ISREG(target.st_mode)) {
      *refusal = "it is not a regular file";
      return false;
    }
  } else if (errno != ENOENT) {
    return false;
  }
  // The folder, "dir/" or ".", in `temporary` for a moment.
  if (folder_size == 0) {
    temporary[0] = '.';
    temporary[1] = '\0';
  } else {
    memcpy(temporary, path, folder_size);
    temporary[folder_size] = '\0';
  }
  struct stat folder;
  if (stat(temporary, &folder) != 0)
    return false;
  if (folder.st_uid != 0 && folder.st_uid != geteuid()) {
    *refusal = "its folder is another user's";
    return false;
  }
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    *refusal = "its folder is writable by other users";
    return false;
  }

  char* end = temporary + folder_size;
  *end++ = '.';
  memcpy(end, path + folder_size, base_size);
  end += base_size;
  memcpy(end, kSuffix, sizeof kSuffix);
  slot = end + sizeof kSuffix - 2;
  const mode_t mask = umask(0);
  umask(mask);
  document_mode = 0666 & ~mask;

  int fd = -1;
  char number = '0';
  for (; number < '0' + kSlots; ++number) {
    const Slot taken = take_slot(number, true, fd);
    if (taken == Slot::kTaken)
      break;
    if (taken == Slot::kForeign)
      left_alone(temporary);
    if (taken == Slot::kFailed)
      return false;
  }
  if (number == '0' + kSlots) {
    errno = EBUSY;
    return false;
  }
  // What killed passes left in the slots above this one goes; slots that live passes hold
  // stay, and so do files that no pass made.
  const char mine = number;
  for (++number; number < '0' + kSlots; ++number) {
    int left = -1;
    const Slot found = take_slot(number, false, left);
    if (found == Slot::kTaken) {
      unlink(temporary);
      close(left);
    } else if (found == Slot::kForeign) {
      left_alone(temporary);
    }
  }
  *slot = mine;
  // A file that a killed pass left holds some of its document, maybe with its final mode.
  if (ftruncate(fd, 0) != 0 || fchmod(fd, 0600) != 0) {
    const int error = errno;
    unlink(temporary);
    close(fd);
    errno = error;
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
  if (write_all(temporary_fd, text, size) && fchmod(temporary_fd, document_mode) == 0 &&
      sync_all(temporary_fd) && rename(temporary, published) == 0)
    return true;
  const int error = errno;
  unlink(temporary);
  errno = error;
  return false;
}
