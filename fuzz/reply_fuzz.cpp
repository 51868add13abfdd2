// Fuzz target: arbitrary controller replies, read by the port-record reader exactly as a
// polling pass reads them (port 1's record, then port 2's), from a pipe that holds the
// reply and then ends, as a line would whose controller stopped. Built once per report.
// Besides memory safety, each report must be whole lines of text (report_check.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fake_line.h"
#include "port_record.h"
#include "report.h"
#include "report_check.h"

namespace {

// A pipe is given room for a reply of up to this much, all written before the reading starts.
constexpr size_t kMaxReply = 65536;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzzcheck::capture_report() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxReply)
    return -1;
  testsupport::FakeLine line(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!line.ok())
    return 0;
  report_begin();
  read_port(line.fd(), 1);
  read_port(line.fd(), 2);
  report_end();
  fuzzcheck::check_report_is_whole();
  return 0;
}
