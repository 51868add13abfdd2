// Reading a port record: header lines, then each device letter's reader in turn.
//
// A record that cannot be framed (a framing read that fails or delivers nothing, a device
// count outside 1..126, a splitter nested too deep) ends at once: nothing more is read for
// it, the plain report prints nothing for it and the verbose one says why.
#include "port_record.h"

#include <cstdio>
#include <cstring>

#include "flood.h"
#include "humidity.h"
#include "line_io.h"
#include "report.h"
#include "temperature.h"

namespace {

void report_malformed(const char* why) {
  if (kVerbose)
    printf("ERROR: Malformed port record: %s\n", why);
}

void walk_devices(int fd, const char* format) {
  float last_temperature = kReferenceTemperature;
  size_t letters = strlen(format);
  for (size_t position = 0; position < letters; ++position) {
    char letter = format[position];
    switch (letter) {
      case 'T':
        last_temperature = getTemp(fd);
        break;
      case 'H':
        getHumid(fd, last_temperature);
        break;
      case 'F':
        getFlood(fd);
        break;
      default:
        // The rest of the record stays on the line, unread.
        printf("ERROR: Unknown device '%c'\n", letter);
        return;
    }
  }
  putchar('\n');
}

}  // namespace

void handle_splitter(int count, int fd, int depth) {
  for (int i = 0; i < count; ++i) read_port(fd, depth);
}

void read_port(int fd, int depth) {
  signed char port = 0;
  signed char devices = 0;
  if (!read_exactly(fd, &port, 1) || !read_exactly(fd, &devices, 1)) {
    report_malformed("cut short");
    return;
  }
  if (devices == 0)
    return;
  if (devices < 0 || devices > kMaxDevices) {
    report_malformed("bad device count");
    return;
  }
  // One byte more than the longest format string, so that it always ends with a zero byte.
  char format[kMaxDevices + 2] = {};
  int length = devices + 1;
  if (!read_exactly(fd, format, length)) {
    report_malformed("cut short");
    return;
  }
  if (format[0] == 'S') {
    int subports = static_cast<signed char>(format[1]);
    if (depth >= kMaxSplitterDepth) {
      report_malformed("splitters nested too deep");
      return;
    }
    if (kVerbose)
      printf("Port:%d -- Splitter with %d active ports\n", port, subports);
    handle_splitter(subports, fd, depth + 1);
    return;
  }
  if (kVerbose)
    printf("Port:");
  printf("%d\n", port);
  if (kVerbose)
    printf("#devices:");
  printf("%d\n", devices);
  if (kVerbose)
    printf("format:");
  puts(format);
  walk_devices(fd, format);
}
