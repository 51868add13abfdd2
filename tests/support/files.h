// Whole files as strings: what a program under test wrote, and what a test gives it.
#pragma once

#include <string>

namespace testsupport {

/// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

/// Makes the file at `path` hold exactly `text`.
void write_file(const std::string& path, const std::string& text);

}  // namespace testsupport
