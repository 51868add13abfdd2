// What a piece of the reader prints on standard output, for its unit tests, on its own or
// reading from a fake line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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

/// What `read(fd)` prints when it reads from a fake line that holds `bytes` and then ends as
/// `end` says.
template <typename Read>
std::string stdout_of_read(std::string_view bytes, LineEnd end, Read read) {
  FakeLine line(bytes, end);
  if (!line.ok()) {
    ADD_FAILURE() << "cannot set up the fake line";
    return {};
  }
  return stdout_of([&] { read(line.fd()); });
}

}  // namespace testsupport
