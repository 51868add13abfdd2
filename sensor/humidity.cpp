// The humidity device: its payload read and its conversion.
#include "humidity.h"

#include "line_io.h"
#include "outcome.h"
#include "report.h"

int humidity_count(uint8_t low, uint8_t high) {
  return high << 8 | low;
}

float convert_humid(uint8_t low, uint8_t high, float temperature) {
  double fraction = static_cast<double>(static_cast<float>(humidity_count(low, high))) / 1024.0;
  // The sensor's own humidity is held in single precision before the correction; the
  // rounding shows in the sixth decimal of the printed value.
  float sensor = static_cast<float>((fraction - 0.1515) / 0.00636);
  double correction = 1.0546 - 0.00216 * static_cast<double>(temperature);
  return static_cast<float>(static_cast<double>(sensor) / correction);
}

void getHumid(int fd, float temperature) {
  constexpr int kPayload = payload_size(Device::kHumidity);
  uint8_t payload[kPayload] = {};
  Reading reading{Device::kHumidity, read_line(fd, payload, kPayload), payload, 0.0f};
  if (read_outcome(reading.count, kPayload) == Outcome::kComplete)
    reading.value = convert_humid(payload[0], payload[1], temperature);
  report_device(reading);
}
