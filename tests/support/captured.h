// What a piece of the reader prints on standard output, for its unit tests, and cases of reads
// on a fake line.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "fake_line.h"

namespace testsupport {

/// Runs `code` and returns what it printed on standard output.
template <typename Code>
std::string stdout_of(Code code) {
  testing::internal::CaptureStdout();
  code();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

/// A case of reads on a fake line: its bytes, how it ends, and the lines that each report
/// build prints for them.
struct LineCase {
  const char* name;
  std::string bytes;
  LineEnd end;
  std::string plain;
  std::string verbose;

  /// The lines of the plain or the verbose build.
  const std::string& report(bool verbose_build) const { return verbose_build ? verbose : plain; }
};

/// What `read(fd)` prints when it reads from a fake line set up as `c` says.
template <typename Read>
std::string stdout_of_read(const LineCase& c, Read read) {
  FakeLine line(c.bytes, c.end);
  if (!line.ok()) {
    ADD_FAILURE() << c.name << ": cannot set up the fake line";
    return {};
  }
  return stdout_of([&] { read(line.fd()); });
}

}  // namespace testsupport
