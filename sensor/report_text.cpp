// The text report, plain or verbose (chosen when the program is built): one line or more
// for each thing the pass reports, printed on standard output as it happens.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pass.h"
#include "report.h"

namespace {

constexpr const char* kProgramName = kVerbose ? "sensorpoll-verbose" : "sensorpoll";

void print_raw_bytes(const Reading& r) {
  const uint8_t* p = r.payload;
  switch (r.device) {
    case Device::kTemperature:
      printf("%d bytes read:'%02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx'\n",
             r.count, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
      break;
    case Device::kHumidity:
      printf("%d bytes read:'%02hhx %02hhx'\n", r.count, p[0], p[1]);
      break;
    case Device::kFlood:
      // High byte first, so that the two pairs of digits read as the count in hexadecimal.
      printf("%d bytes read:'%02hhx %02hhx'\n", r.count, p[1], p[0]);
      break;
  }
}

void print_outcome(const Reading& r) {
  switch (r.outcome) {
    case Outcome::kMissing:
      puts("ERROR_MISSING");
      break;
    case Outcome::kSerialError:
      puts("ERROR_SERIAL");
      break;
    case Outcome::kShort:
      printf("ERROR_BYTECOUNT:%d assumed %d\n", r.count, payload_size(r.device));
      break;
    case Outcome::kComplete:
      if (kVerbose && r.device == Device::kHumidity)
        printf("Raw Humid:%d\n", r.raw);
      if (r.device == Device::kFlood)
        printf("%d\n", r.raw);
      else
        printf("%f\n", static_cast<double>(r.value));
      break;
  }
}

}  // namespace

void report_begin() {}

bool report_arguments(int, char**) {
  return true;
}

void report_setup_failed(int error) {
  // Each print may change errno (the first use of a stream probes it), and each failure line
  // names `error`, so it goes back into errno before each.
  errno = error;
  fprintf(stderr, kSetupFailedDiagnostic);
  errno = error;
  printf("ERROR: Cannot set serial properties: %mERROR: Unable to configure serial port");
}

void report_line(int baud) {
  if (kVerbose)
    printf("Opening Serial port at %d Baud\n", baud);
}

void report_request_written(unsigned char request) {
  if (kVerbose)
    printf("Written %c[%d]\n\n", request, request);
}

void report_line_busy() {
  puts("ERROR: Serial port in use by another reader");
}

void report_request_failed() {
  puts("ERROR: Cannot write to sensors");
}

void report_record(const Place&, int port, int devices, const char* format) {
  if (kVerbose)
    printf("Port:");
  printf("%d\n", port);
  if (kVerbose)
    printf("#devices:");
  printf("%d\n", devices);
  if (kVerbose)
    printf("format:");
  puts(format);
}

void report_splitter(int port, int subports) {
  if (kVerbose)
    printf("Port:%d -- Splitter with %d active ports\n", port, subports);
}

void report_device(const Reading& reading) {
  if (kVerbose)
    print_raw_bytes(reading);
  print_outcome(reading);
  // A 3.3 V full scale of 1024 steps, from the buffer whatever the outcome.
  if (kVerbose && reading.device == Device::kFlood)
    printf("%f of 3.3v\n", reading.raw * 3.3 / 1024.0);
}

void report_unknown_device(char letter) {
  printf("ERROR: Unknown device '%c'\n", letter);
}

void report_record_end() {
  puts("");
}

void report_unframed(const char* why) {
  if (kVerbose)
    printf("ERROR: Malformed port record: %s\n", why);
}

// A report that did not reach standard output (a full file system under the log, a closed
// stream) is a pass that did not deliver: it says so on standard error, so that the caller
// ends with kPassFailed and whatever runs the reader learns that the reading is lost.
bool report_end() {
  if (fflush(stdout) == 0 && !ferror(stdout))
    return true;
  fprintf(stderr, "%s: cannot write the report: %m\n", kProgramName);
  return false;
}

// Safe with stdio only because the watchdog calls it only while the pass waits on the line,
// never inside stdio (watchdog.cpp).
void report_watchdog() {
  puts("ERROR: Cannot connect to sensors");
  exit(kPassFailed);
}
