// Mount namespace set-up for the command: unshare, private propagation, bind mounts.
#include "namespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sensorsim {
namespace {

// Gives the calling process a private mount tree and shapes what stands at one device path in it.
// enter_private_line drives the rest in a fixed order: unshare the mounts, stop propagation, look
// at the device, then rebuild its directory where needed and, for a pty, bind the line on top. A
// bind needs an existing target, so a missing device gets an empty node first. Messages that quote
// errno need it unchanged until system_error reads it.
std::string system_error(int number = errno) {
  return std::strerror(number);
}

bool write_file(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close may change errno, which unshare_mounts still reads, both to recognise ENOENT and for its
  // message.
  int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

// Root first tries a mount namespace alone, which needs no id maps. Any other user, or root after
// a refusal, takes a user namespace along with it, which brings the right to mount inside.
bool unshare_mounts(std::string& error) {
  int root_errno = 0;
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) == 0)
      return true;
    root_errno = errno;  // e.g. a container without CAP_SYS_ADMIN: a user namespace may still do
  }
  // Both ids are read before unshare: in the new user namespace they show as the overflow ids
  // until the maps are written.
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    error = "cannot create a private mount namespace (" +
            system_error(root_errno != 0 ? root_errno : errno) + "); use --link PATH";
    return false;
  }
  char map[64];
  // Without privilege the kernel accepts a gid_map only after setgroups is denied, so this write
  // comes before that one. ENOENT means that the kernel has no such file, and is let pass.
  if (!write_file("/proc/self/setgroups", "deny") && errno != ENOENT) {
    error = "cannot set up the user namespace: /proc/self/setgroups: " + system_error();
    return false;
  }
  // Maps a single id onto itself: uid 1000 gives "1000 1000 1", the id inside, the id outside and
  // the length of the range.
  std::snprintf(map, sizeof map, "%u %u 1", static_cast<unsigned>(uid), static_cast<unsigned>(uid));
  if (!write_file("/proc/self/uid_map", map)) {
    error = "cannot set up the user namespace: uid_map: " + system_error();
    return false;
  }
  std::snprintf(map, sizeof map, "%u %u 1", static_cast<unsigned>(gid), static_cast<unsigned>(gid));
  if (!write_file("/proc/self/gid_map", map)) {
    error = "cannot set up the user namespace: gid_map: " + system_error();
    return false;
  }
  return true;
}

// Replaces `dir` (in this namespace) by a tmpfs holding the same entries but `left_out`: symbolic
// links are copied, every other entry is an empty placeholder with the original bound onto it
// (directories recursively, so that the mounts below them, such as /dev/pts, stay as they were).
bool replicate_directory(const std::string& dir, const std::string& left_out, std::string& error) {
  // Opened before the mount: afterwards the path leads to the empty tmpfs, and this descriptor is
  // the way back to the old entries.
  int original = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (original < 0) {
    error = "cannot open " + dir + ": " + system_error();
    return false;
  }
  struct stat dir_stat;
  fstat(original, &dir_stat);
  int saved_cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  // The tmpfs takes over the permission bits of the directory it covers: 0755 becomes "mode=755".
  char options[32];
  std::snprintf(options, sizeof options, "mode=%o",
                static_cast<unsigned>(dir_stat.st_mode & 07777));
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) {
    error = "cannot mount a tmpfs on " + dir + ": " + system_error();
    close(original);
    return false;
  }
  // Source paths are taken relative to the original directory, which the tmpfs now hides.
  bool ok = fchdir(original) == 0;
  if (!ok)
    error = "cannot enter " + dir + ": " + system_error();
  // closedir also closes the descriptor that the stream was made from, so the stream gets a
  // duplicate and `original` stays open for fstatat and readlinkat.
  DIR* listing = ok ? fdopendir(dup(original)) : nullptr;
  if (ok && listing == nullptr) {
    error = "cannot list " + dir + ": " + system_error();
    ok = false;
  }
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  while (ok) {
    errno = 0;
    dirent* entry = readdir(listing);
    if (entry == nullptr)
      break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || left_out == name)
      continue;
    const std::string target = prefix + name;
    struct stat st;
    if (fstatat(original, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // gone meanwhile
    // Names the call that failed, for the message below; the first failure ends the loop.
    const char* step = nullptr;
    if (S_ISLNK(st.st_mode)) {
      char link[4096];
      ssize_t length = readlinkat(original, name, link, sizeof link - 1);
      if (length < 0) {
        step = "readlink";
      } else {
        link[length] = '\0';
        if (symlink(link, target.c_str()) != 0)
          step = "symlink";
      }
    } else if (S_ISDIR(st.st_mode)) {
      if (mkdir(target.c_str(), st.st_mode & 07777) != 0) {
        step = "mkdir";
      } else if (mount(name, target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        step = "bind";
      }
    } else {
      // A bind mount of something other than a directory needs a non-directory as its target, so
      // an empty file serves for devices, sockets and files alike. Its mode 0600 is covered once
      // the original is bound.
      int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        step = "create";
      } else {
        close(fd);
        if (mount(name, target.c_str(), nullptr, MS_BIND, nullptr) != 0)
          step = "bind";
      }
    }
    if (step != nullptr) {
      error = "cannot copy " + target + " (" + step + "): " + system_error();
      ok = false;
    }
  }
  if (listing != nullptr)
    closedir(listing);
  if (saved_cwd >= 0) {
    // A failed return is reported only when nothing failed before it, so that the first message is
    // kept.
    if (fchdir(saved_cwd) != 0 && ok) {
      error = "cannot return to the working directory: " + system_error();
      ok = false;
    }
    close(saved_cwd);
  }
  close(original);
  return ok;
}

// Gives `device` a fresh empty regular file of its own (create) or no entry at all, by replacing
// its directory with a copy.
bool replace_node(const std::string& device, bool create, std::string& error) {
  // For /dev/ttyS0 the last slash is at 4, which gives the directory /dev and the name ttyS0. For
  // /ttyS0 it is at 0, the directory is / and the request is refused.
  size_t slash = device.rfind('/');
  std::string dir = slash == 0 ? "/" : device.substr(0, slash);
  if (dir == "/") {
    error = "cannot add " + device + ": the root directory cannot be replaced";
    return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "cannot add " + device + ": " + dir + " is not a directory";
    return false;
  }
  if (!replicate_directory(dir, device.substr(slash + 1), error))
    return false;
  if (!create)
    return true;
  // The copy has left this name out, so O_EXCL finds it free.
  int fd = open(device.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + device + ": " + system_error();
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

bool enter_private_line(const std::string& line, const std::string& device, LineKind kind,
                        std::string& error) {
  if (!unshare_mounts(error))
    return false;
  // Nothing mounted from here on may reach the machine's own mount tree.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    error = "cannot make the mounts private (" + system_error() + ")";
    return false;
  }
  struct stat st;
  bool exists = lstat(device.c_str(), &st) == 0;
  // Only ENOENT counts as absence. Any other failure leaves it unknown whether the device exists,
  // so nothing is built on it.
  if (!exists && errno != ENOENT) {
    error = "cannot look at " + device + ": " + system_error();
    return false;
  }
  // A device that is already missing needs no copy of its directory.
  if (kind == LineKind::kAbsent)
    return !exists || replace_node(device, false, error);
  // A pty line on an existing device skips the copy, since the node there can serve as the target
  // of the bind.
  if ((kind == LineKind::kFile || !exists) && !replace_node(device, true, error))
    return false;
  if (kind == LineKind::kFile)
    return true;
  if (mount(line.c_str(), device.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    error = "cannot bind the line onto " + device + ": " + system_error();
    return false;
  }
  return true;
}

}  // namespace sensorsim
