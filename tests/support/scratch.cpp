// Scratch folders under the system's temporary directory.
#include "scratch.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files.h"

namespace testsupport {

void ScratchTest::SetUp() {
  std::string name = (std::filesystem::temp_directory_path() / "sensorpoll-test-XXXXXX").string();
  // mkdtemp replaces the X's inside name itself; if it fails, the assertion returns here and dir_
  // stays empty, which TearDown checks for.
  ASSERT_NE(mkdtemp(name.data()), nullptr) << std::strerror(errno);
  dir_ = name;
}

void ScratchTest::TearDown() {
  if (dir_.empty())
    return;
  // Given an error_code, remove_all does not throw on a filesystem error, so a folder that cannot
  // be removed does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchTest::file(const std::string& name, const std::string& text) const {
  write_file(path(name), text);
  return path(name);
}

}  // namespace testsupport
