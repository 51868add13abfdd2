// Writing a whole text to a descriptor, as one write may take only part of it.
#pragma once

#include <cstddef>

/// Writes all `size` bytes of `text` to `fd`, going on after a partial write and after a
/// signal (EINTR). False, with errno set, when a write fails.
bool write_whole(int fd, const char* text, size_t size);
