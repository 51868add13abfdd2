// The text report, plain or verbose (chosen when the program is built): one line or more
// for each thing the pass reports, printed on standard output as it happens.
#include <cstdio>
#include <cstdlib>

#include "flood.h"
#include "humidity.h"
#include "outcome.h"
#include "report.h"
#include "serial_line.h"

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
  int expected = payload_size(r.device);
  switch (read_outcome(r.count, expected)) {
    case Outcome::kMissing:
      puts("ERROR_MISSING");
      break;
    case Outcome::kSerialError:
      puts("ERROR_SERIAL");
      break;
    case Outcome::kShort:
      printf("ERROR_BYTECOUNT:%d assumed %d\n", r.count, expected);
      break;
    case Outcome::kComplete:
      if (kVerbose && r.device == Device::kHumidity)
        printf("Raw Humid:%d\n", humidity_count(r.payload[0], r.payload[1]));
      if (r.device == Device::kFlood)
        printf("%d\n", flood_count(r.payload));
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

void report_setup_failed() {
  printf("ERROR: Cannot set serial properties: %m");
}

void report_line(int fd, bool configured) {
  if (!configured)
    printf("ERROR: Unable to configure serial port");
  if (kVerbose)
    printf("Opening Serial port at %d Baud\n", getbaud(fd));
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
    printf("%f of 3.3v\n", flood_count(reading.payload) * 3.3 / 1024.0);
}

void report_unknown_device(char letter) {
  printf("ERROR: Unknown device '%c'\n", letter);
}

void report_record_end() {
  putchar('\n');
}

void report_unframed(const char* why) {
  if (kVerbose)
    printf("ERROR: Malformed port record: %s\n", why);
}

// A report that did not reach standard output (a full file system under the log, a closed
// stream) is a pass that did not deliver: it says so on standard error, so that the caller
// ends with -1 and whatever runs the reader learns that the reading is lost.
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
  exit(-1);
}
