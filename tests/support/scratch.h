// The fixture of every suite that needs files: a scratch folder of its own for each test.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

/// Makes a fresh folder before each test and removes it, with all it holds, after it. A
/// fixture that adds its own SetUp or TearDown calls these too.
class ScratchTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// The folder.
  const std::string& dir() const { return dir_; }

  /// The path of `name` in the folder.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  /// Writes `text` to the file `name` of the folder and returns its path.
  std::string file(const std::string& name, const std::string& text) const;

 private:
  std::string dir_;
};

}  // namespace testsupport
