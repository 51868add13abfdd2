// The flood device: its payload read, whose count is its value.
#include "flood.h"

#include "device_read.h"
#include "report.h"

void getFlood(int fd) {
  Reading reading = read_payload(fd, Device::kFlood);
  reading.value = reading.raw;
  report_device(reading);
}
