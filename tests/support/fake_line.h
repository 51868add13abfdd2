// A pipe standing in for the serial line in unit tests and fuzz targets: a read returns what
// the pipe holds (a short count when fewer bytes are left), 0 once the bytes are used up, or,
// with a writer still there, -1 when nothing is left in non-blocking mode.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace testsupport {

/// What the line does once its bytes are read.
enum class LineEnd {
  kWriterGone,  ///< reads return 0: the controller's end is closed
  kNothingYet,  ///< reads fail with EAGAIN: the controller is there but sends nothing
};

/// A line that holds `bytes` (all of them written before the first read) and then ends as
/// `end` says. ok() tells whether it could be set up.
class FakeLine {
 public:
  explicit FakeLine(std::string_view bytes, LineEnd end = LineEnd::kWriterGone) {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    read_end_ = fds[0];
    write_end_ = fds[1];
#ifdef F_SETPIPE_SZ
    // A pipe is only sure to hold one page; ask for room for all the bytes.
    if (bytes.size() > 4096)
      fcntl(write_end_, F_SETPIPE_SZ, static_cast<int>(bytes.size()));
#endif
    size_t written = 0;
    while (written < bytes.size()) {
      ssize_t n = write(write_end_, bytes.data() + written, bytes.size() - written);
      if (n <= 0)
        return;
      written += static_cast<size_t>(n);
    }
    if (end == LineEnd::kNothingYet) {
      fcntl(read_end_, F_SETFL, O_NONBLOCK);
    } else {
      close(write_end_);
      write_end_ = -1;
    }
    ok_ = true;
  }
  ~FakeLine() {
    if (read_end_ >= 0)
      close(read_end_);
    if (write_end_ >= 0)
      close(write_end_);
  }
  FakeLine(const FakeLine&) = delete;
  FakeLine& operator=(const FakeLine&) = delete;

  bool ok() const {
    return ok_;
  }
  int fd() const {
    return read_end_;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  bool ok_ = false;
};

}  // namespace testsupport
