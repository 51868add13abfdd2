// Reading a port record: its header, then each device letter's reader in turn.
//
// A record that cannot be framed (a framing read that fails or delivers nothing, a device
// count outside 1..126, a splitter nested too deep) ends at once: nothing more is read for
// it, and it is reported as unframed.
#include "port_record.h"

#include "flood.h"
#include "humidity.h"
#include "line_io.h"
#include "report.h"
#include "temperature.h"

namespace {

void read_record(int fd, const Place& place);

void walk_devices(int fd, const char* format) {
  float last_temperature = kReferenceTemperature;
  for (; *format != '\0'; ++format) {
    const char letter = *format;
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
        report_unknown_device(letter);
        return;
    }
  }
  report_record_end();
}

// The `count` sub-port records of the splitter record at `splitter` (none if count <= 0).
void handle_splitter(int fd, int count, const Place& splitter) {
  Place sub = splitter;
  ++sub.depth;
  for (int i = 0; i < count; ++i) {
    sub.steps[sub.depth] = static_cast<uint8_t>(i + 1);
    read_record(fd, sub);
  }
}

void read_record(int fd, const Place& place) {
  signed char port = 0;
  signed char devices = 0;
  if (!read_exactly(fd, &port, 1) || !read_exactly(fd, &devices, 1)) {
    report_unframed("cut short");
    return;
  }
  if (devices == 0)
    return;
  if (devices < 0 || devices > kMaxDevices) {
    report_unframed("bad device count");
    return;
  }
  // One byte more than the longest format string, so that it always ends with a zero byte.
  char format[kMaxDevices + 2];
  int length = devices + 1;
  if (!read_exactly(fd, format, length)) {
    report_unframed("cut short");
    return;
  }
  format[length] = '\0';
  if (format[0] == 'S') {
    if (place.depth >= kMaxSplitterDepth) {
      report_unframed("splitters nested too deep");
      return;
    }
    int subports = static_cast<signed char>(format[1]);
    report_splitter(port, subports);
    handle_splitter(fd, subports, place);
    return;
  }
  report_record(place, port, devices, format);
  walk_devices(fd, format);
}

}  // namespace

void read_port(int fd, int port) {
  Place place = {};
  place.steps[0] = static_cast<uint8_t>(port);
  read_record(fd, place);
}
