// The metrics report: one pass as a Prometheus text exposition (format 0.0.4) document.
//
// Each device read is stored as it comes (metric_readings.cpp). The document is made from the
// reads at the end of the pass (metric_document.h) and written with write(2) in one piece,
// or by the watchdog's handler when the alarm ends the pass. The handler runs only while the
// pass waits on the line (watchdog.cpp), never while a reading is being stored, and all it
// does (metric_document.h, clock_gettime, write, _exit) is async-signal-safe.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "metric_arguments.h"
#include "metric_document.h"
#include "metric_readings.h"
#include "pass.h"
#include "publish.h"
#include "report.h"
#include "unix_time.h"

namespace {

timespec start;  // of the pass
bool written;    // the document has gone out (or failed to)

// The document's storage, then that of the reads. Mapped at the start of the pass, so that
// the watchdog's handler needs no allocation: static storage this size would make the
// program file larger (the linker aligns a large data segment to a page), and a heap would
// bring the allocator into a static build.
char* storage;
constexpr size_t kStorageSize = kDocumentSize + sizeof(StoredRead) * kMaxReadings;

// The time from `start` to `now`.
UnixTime elapsed(const timespec& start, const timespec& now) {
  UnixTime time = {now.tv_sec - start.tv_sec, now.tv_nsec - start.tv_nsec};
  if (time.nanoseconds < 0) {
    --time.seconds;
    time.nanoseconds += 1000000000L;
  }
  return time;
}

// Makes the document of the pass so far, ended as `completed` and `watchdog` say, and writes
// it whole, to standard output or published to the output file; false when it could not be
// (errno says why).
bool write_document(bool completed, bool watchdog) {
  if (storage == nullptr) {
    errno = ENOMEM;
    return false;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const PassReads& pass = pass_reads;
  const Summary summary = {
      completed,           pass.line_setup_failed, pass.request_failed,  watchdog,
      pass.line_busy,      pass.out_of_step,       pass.unknown_devices, pass.unframed_records,
      elapsed(start, now), unix_time_now()};
  const char* end = build_document(storage, kDocumentSize, pass, summary);
  if (end == nullptr) {
    errno = ENOSPC;
    return false;
  }
  const size_t size = static_cast<size_t>(end - storage);
  return metrics_output != nullptr ? publish(storage, size)
                                   : write_all(STDOUT_FILENO, storage, size);
}

// The line that says the document is lost, without the system's error text: the watchdog's
// handler puts it out, which must not call stdio or strerror.
void say_not_published() {
  constexpr std::string_view kLost = "sensorpoll-metrics: cannot write the report to ";
  write_all(STDERR_FILENO, kLost.data(), kLost.size());
  write_all(STDERR_FILENO, metrics_output, strlen(metrics_output));
  write_all(STDERR_FILENO, "\n", 1);
}

}  // namespace

void report_begin() {
  if (storage == nullptr) {
    void* mapped =
        mmap(nullptr, kStorageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED)
      storage = static_cast<char*>(mapped);
  }
  start_reads(storage != nullptr ? reinterpret_cast<StoredRead*>(storage + kDocumentSize)
                                 : nullptr);
  written = false;
  clock_gettime(CLOCK_MONOTONIC, &start);
}

bool report_end() {
  written = true;
  const PassReads& pass = pass_reads;
  bool completed = !pass.line_busy && !pass.request_failed && pass.unknown_devices == 0 &&
                   pass.unframed_records == 0;
  if (write_document(completed, false))
    return true;
  if (metrics_output != nullptr)
    fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %m\n", metrics_output);
  else
    fprintf(stderr, "sensorpoll-metrics: cannot write the report: %m\n");
  return false;
}

// An alarm that comes once the document is out (or while it goes out) ends the pass with
// status -1 and no second document. The exit status tells of a document that could not be
// written; its line on standard error is for the end of a pass that was not cut short.
void report_watchdog() {
  if (!written && !write_document(false, true) && metrics_output != nullptr)
    say_not_published();
  _exit(kPassFailed);
}
