// A device's payload read and its outcome.
#include "device_read.h"

#include "line_io.h"

Outcome read_outcome(int count, int expected) {
  if (count == 0)
    return Outcome::kMissing;
  if (count == expected)
    return Outcome::kComplete;
  if (count == -1)
    return Outcome::kSerialError;
  return Outcome::kShort;
}

Reading read_payload(int fd, Device device) {
  Reading reading = {};
  reading.device = device;
  const int size = payload_size(device);
  reading.count = read_line(fd, reading.payload, size);
  reading.outcome = read_outcome(reading.count, size);
  reading.raw = static_cast<uint16_t>(reading.payload[1] << 8 | reading.payload[0]);
  return reading;
}
