// The symbolic link of --link: a path that leads to the line, for a reader built to open it.
#pragma once

#include <string>

namespace sensorsim {

/// Makes `path` a symbolic link to `target`, replacing an old symbolic link there. A path that
/// exists and is no symbolic link is refused.
bool make_link(const std::string& path, const std::string& target, std::string& error);

/// Removes the link at `path` if it still leads to `target` (so that it is still ours).
void remove_link(const std::string& path, const std::string& target);

}  // namespace sensorsim
