// The metrics build's report calls of the reads: each stores what it was told in the pass's
// reads, and only the failure of the line's setup says anything at once.
#include "metric_readings.h"

#include <cerrno>
#include <cstdio>

#include "report.h"

PassReads pass_reads;

void report_setup_failed(int error) {
  errno = error;
  fprintf(stderr, kSetupFailedDiagnostic);
  pass_reads.line_setup_failed = true;
}

void report_line(int) {}

void report_request_written(unsigned char) {}

void report_line_busy() {
  pass_reads.line_busy = true;
}

void report_request_failed() {
  pass_reads.request_failed = true;
}

void report_record(const Place& place, int, int, const char*) {
  pass_reads.place = place;
  pass_reads.position = 0;
}

void report_splitter(int, int) {}

void report_device(const Reading& reading) {
  PassReads& pass = pass_reads;
  ++pass.position;
  if (pass.reads == nullptr || pass.stored == kMaxReadings) {
    pass.out_of_step = true;
    return;
  }
  StoredRead& r = pass.reads[pass.stored++];
  r.place = pass.place;
  r.position = static_cast<uint8_t>(pass.position);
  r.device = reading.device;
  r.outcome = reading.outcome;
  r.out_of_step = pass.out_of_step;
  r.exported = !pass.out_of_step && reading.outcome == Outcome::kComplete;
  r.raw = reading.raw;
  r.count = reading.count;
  r.value = reading.value;
  if (reading.outcome == Outcome::kShort)
    pass.out_of_step = true;
}

void report_unknown_device(char) {
  ++pass_reads.unknown_devices;
  pass_reads.out_of_step = true;
}

void report_record_end() {}

void report_unframed(const char*) {
  ++pass_reads.unframed_records;
  pass_reads.out_of_step = true;
}
