// The metrics document published to a file whole or not at all. It is written to a temporary
// file of the pass's own in the file's folder and renamed over the file once all of it is
// written and on the disk, so that a reader of the file sees the last whole document, never
// a cut or an empty one, whatever happens to the pass: a full disk, a kill, another pass at
// the same time.
#pragma once

#include <cstddef>

/// Writes all `size` bytes of `text` to `fd`, resuming after a signal; false when it cannot
/// (errno says why). Async-signal-safe.
bool write_all(int fd, const char* text, size_t size);

/// Gets this pass ready to publish to `path`: takes a temporary file in its folder that no
/// other pass holds, and removes those that passes killed before their end left there. A file
/// at a temporary name that no pass of this user can have made is left as it is, and
/// `left_alone` is called with its path. False when it cannot (then `refusal` says why, or is
/// null and errno says why); nothing is left in the folder then.
bool publish_open(const char* path, void (*left_alone)(const char* name), const char** refusal);

/// Writes the document, `size` bytes from `text`, to the temporary file and moves it over the
/// path. False when a step fails (errno says why): the path then keeps what it had, and the
/// temporary file is gone. Async-signal-safe.
bool publish(const char* text, size_t size);
