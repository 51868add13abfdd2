// The flood device: its payload read.
#include "flood.h"

#include "line_io.h"
#include "report.h"

// Both bytes are promoted to int before the shift, so ff ff gives 65535, not a negative count.
int flood_count(const uint8_t* payload) {
  return payload[1] << 8 | payload[0];
}

void getFlood(int fd) {
  constexpr int kPayload = payload_size(Device::kFlood);
  uint8_t payload[kPayload] = {};
  report_device({Device::kFlood, read_line(fd, payload, kPayload), payload, 0.0f});
}
