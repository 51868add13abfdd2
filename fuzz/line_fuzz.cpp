// Fuzz target: the port-record reader on a line whose every read returns what the input says:
// the reply split at any points, reads that deliver nothing or fail, as a line with its
// inter-byte timer and a flaky wire can do. The program's calls of read() go to __wrap_read
// (the target is linked with --wrap=read), which serves them from the input.
//
// Input: a byte C, then C control bytes, then the reply. Each read takes the next control byte:
// 0xff fails (-1, EIO), 0xfe delivers nothing (0), any other value c delivers up to c+1 bytes
// of the reply. Once the controls are used up, reads deliver what is asked as far as the reply
// goes, then nothing. Built once per report; each report must be whole lines of text.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port_record.h"
#include "report.h"
#include "report_check.h"

extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count);

namespace {

// The descriptor that stands for the line; no file is ever opened on it.
constexpr int kLine = 1 << 20;
// The longest field the reader asks for: a format string of 126 letters and its zero byte.
constexpr size_t kLongestField = 127;

struct Input {
  const uint8_t* controls = nullptr;
  size_t control_count = 0;
  const uint8_t* reply = nullptr;
  size_t reply_size = 0;
} input;

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  if (fd != kLine)
    return __real_read(fd, buffer, count);
  if (count == 0 || count > kLongestField) {
    fprintf(stderr, "a read of the line asks for %zu bytes\n", count);
    abort();
  }
  size_t deliver = count;
  if (input.control_count > 0) {
    uint8_t control = *input.controls++;
    --input.control_count;
    if (control == 0xff) {
      errno = EIO;
      return -1;
    }
    if (control == 0xfe)
      return 0;
    if (deliver > control + 1u)
      deliver = control + 1u;
  }
  if (deliver > input.reply_size)
    deliver = input.reply_size;
  if (deliver == 0)
    return 0;
  memcpy(buffer, input.reply, deliver);
  input.reply += deliver;
  input.reply_size -= deliver;
  return static_cast<ssize_t>(deliver);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzzcheck::capture_report() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = Input{};
  if (size > 0) {
    size_t controls = data[0];
    if (controls > size - 1)
      controls = size - 1;
    input.controls = data + 1;
    input.control_count = controls;
    input.reply = data + 1 + controls;
    input.reply_size = size - 1 - controls;
  }
  report_begin();
  read_port(kLine, 1);
  read_port(kLine, 2);
  report_end();
  fuzzcheck::check_report_is_whole();
  return 0;
}
