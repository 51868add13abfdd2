// Fuzz target: arbitrary controller replies, read by the port-record reader exactly as a
// polling pass reads them (port 1's record, then port 2's), from a pipe that holds the
// reply and then ends, as a line would whose controller stopped. Built once per report.
// Besides memory safety, each report must be whole lines of text (report_check.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "port_record.h"
#include "report_check.h"

namespace {

// A pipe holds this much without a reader, so the whole reply is written before reading.
constexpr size_t kMaxReply = 65536;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzzcheck::capture_report() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxReply)
    return -1;
  int line[2];
  if (pipe(line) != 0)
    return 0;
  fcntl(line[1], F_SETPIPE_SZ, static_cast<int>(kMaxReply));
  size_t written = 0;
  while (written < size) {
    ssize_t n = write(line[1], data + written, size - written);
    if (n <= 0)
      break;
    written += static_cast<size_t>(n);
  }
  close(line[1]);
  read_port(line[0]);
  read_port(line[0]);
  close(line[0]);
  fuzzcheck::check_report_is_whole();
  return 0;
}
