// The private view of the file system in which the command sees the simulated line.
#pragma once

#include <string>

namespace sensorsim {

/// What the command finds at the device path.
enum class LineKind {
  kPty,     ///< the simulated line
  kAbsent,  ///< nothing: no such file
  kFile,    ///< an empty regular file, which is no terminal
};

/// Moves the calling process into a private mount namespace (with a user namespace of its own
/// when it is not root) in which `line` (the pty slave) is bind-mounted at `device`. When
/// `device` does not exist, its directory is replaced, in the namespace only, by a copy whose
/// entries are the originals bound in place, plus the new node. Nothing outside the calling
/// process and its future children is changed. With kAbsent or kFile the line is not bound:
/// the device path is left out of, or an empty file in, such a copy of its directory. On
/// failure `error` says what went wrong.
bool enter_private_line(const std::string& line, const std::string& device, LineKind kind,
                        std::string& error);

}  // namespace sensorsim
