// Faults of the system calls that publishing makes, for a program under test that this build
// made (loaded with LD_PRELOAD): PUBLISH_FAULT names one.
//   flock           every flock fails with ENOLCK (a file system without locks)
//   ftruncate       every ftruncate fails with EIO
//   fsync-eintr     the first fsync of a regular file is interrupted by a signal (EINTR)
//   write-eintr     the first write to a regular file is interrupted by a signal (EINTR)
// The calls are the C library's otherwise.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool fault_is(const char* name) {
  const char* fault = getenv("PUBLISH_FAULT");
  return fault != nullptr && strcmp(fault, name) == 0;
}

bool regular(int fd) {
  struct stat file;
  return fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Once per process: true the first time it is asked.
bool first(bool& done) {
  const bool was = done;
  done = true;
  return !was;
}

bool fsync_interrupted = false;
bool write_interrupted = false;

}  // namespace

extern "C" int flock(int fd, int operation) {
  if (fault_is("flock")) {
    errno = ENOLCK;
    return -1;
  }
  return next<int (*)(int, int)>("flock")(fd, operation);
}

// A program built with large-file offsets calls ftruncate64.
extern "C" int ftruncate64(int fd, off64_t length) {
  if (fault_is("ftruncate")) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int, off64_t)>("ftruncate64")(fd, length);
}

extern "C" int ftruncate(int fd, off_t length) {
  return ftruncate64(fd, length);
}

extern "C" int fsync(int fd) {
  if (fault_is("fsync-eintr") && regular(fd) && first(fsync_interrupted)) {
    errno = EINTR;
    return -1;
  }
  return next<int (*)(int)>("fsync")(fd);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (fault_is("write-eintr") && regular(fd) && first(write_interrupted)) {
    errno = EINTR;
    return -1;
  }
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}
