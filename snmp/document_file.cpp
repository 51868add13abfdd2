/*
 * Reads a regular file in chunks and feeds a document's bytes straight to the line parser, so the
 * whole text is never held in memory. file_identity and same_file compare what stat reports, which
 * lets a caller see a change without reading the file.
 */
#include "document_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileIdentity file_identity(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0)
    return {};
  return {true,
          static_cast<uint64_t>(status.st_dev),
          static_cast<uint64_t>(status.st_ino),
          static_cast<int64_t>(status.st_size),
          static_cast<int64_t>(status.st_mtim.tv_sec),
          status.st_mtim.tv_nsec};
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.mtime_seconds == b.mtime_seconds && a.mtime_nanoseconds == b.mtime_nanoseconds;
}

bool read_file_chunks(const char* path, void (*take)(void*, const char*, size_t), void* context) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before fstat can
  // refuse it as no regular file.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  char chunk[4096];
  size_t total = 0;
  while (ok) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      total += static_cast<size_t>(got);
      ok = total <= kMaxFileBytes;
      if (ok)
        take(context, chunk, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      // An interrupted read (EINTR) goes round again instead.
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

void read_document(const char* path, Document* document) {
  DocumentParser parser;
  document_begin(&parser, document);
  const bool read = read_file_chunks(
      path,
      [](void* context, const char* bytes, size_t size) {
        document_feed(static_cast<DocumentParser*>(context), bytes, size);
      },
      &parser);
  document_end(&parser);
  // Chunks taken before the failure may have filled fields and rows, so the document is emptied
  // again.
  if (!read)
    document_begin(&parser, document);
}
