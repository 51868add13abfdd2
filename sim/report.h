// The report of --log: the requests with the line settings at each, every byte received, and
// how the command ended.
#pragma once

#include <cstdio>
#include <string>

namespace sensorsim {

/// One item a line, each flushed as it is written; with no file, nothing is written. A line
/// that cannot be written is remembered, and the report is lost: close() says so.
class Report {
 public:
  explicit Report(FILE* file) : file_(file) {}

  /// Writes one line.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

  /// The last two lines: "received" with the bytes in hex, and "exit STATUS".
  void end(const std::string& received, int status);

  /// Closes the file; false when a line or the close failed, with that error in `error`.
  bool close(int& error);

 private:
  FILE* file_;
  int error_ = 0;  // the first write error
};

}  // namespace sensorsim
