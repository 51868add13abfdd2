// The link made at the start of a run and removed at its end.
#include "link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sensorsim {

// Puts a symbolic link at a path and takes it away again. lstat looks at the entry itself, so even
// a dangling link is recognised, and the old link goes first because symlink fails on a name that
// exists.
bool make_link(const std::string& path, const std::string& target, std::string& error) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = path + " exists and is not a symbolic link";
      return false;
    }
    if (unlink(path.c_str()) != 0) {
      error = "cannot remove the old link " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  if (symlink(target.c_str(), path.c_str()) != 0) {
    error = "cannot make the link " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void remove_link(const std::string& path, const std::string& target) {
  char current[4096];
  // readlink adds no terminator, hence the byte kept free for it. It fails on anything but a
  // symbolic link, so a plain file at the path stays.
  ssize_t length = readlink(path.c_str(), current, sizeof current - 1);
  if (length < 0)
    return;
  current[length] = '\0';
  if (target == current)
    unlink(path.c_str());
}

}  // namespace sensorsim
