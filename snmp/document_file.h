// The published document (and the trap check's state file) read from the file system, again
// only when the file changed: another inode, size or modification time. The document is
// renamed over the old one whole, so each change is a new file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document.h"

/// What was last read of a file, to see whether it changed.
struct FileIdentity {
  bool exists;
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t mtime_seconds;
  long mtime_nanoseconds;
};

/// The identity of `path` now (exists false when it cannot be looked at).
FileIdentity file_identity(const char* path);

bool same_file(const FileIdentity& a, const FileIdentity& b);

/// Reads the document at `path` into `document`: empty (present false) when the file is
/// missing, empty or cannot be read.
void read_document(const char* path, Document* document);

/// Most bytes of a file read: a document of the most devices is some 150 KB.
inline constexpr size_t kMaxFileBytes = 1 << 20;

/// Calls `take(context, bytes, size)` for the file's bytes, a chunk at a time; false when the
/// file cannot be opened or read, is no regular file or is longer than kMaxFileBytes (what was
/// taken stays taken).
bool read_file_chunks(const char* path, void (*take)(void*, const char*, size_t), void* context);
