// The humidity device: its payload read and its conversion.
#include "humidity.h"

#include "device_read.h"
#include "report.h"

float convert_humid(uint8_t low, uint8_t high, float temperature) {
  double fraction = static_cast<double>(static_cast<float>(high << 8 | low)) / 1024.0;
  // The sensor's own humidity is held in single precision before the correction; the
  // rounding shows in the sixth decimal of the printed value.
  float sensor = static_cast<float>((fraction - 0.1515) / 0.00636);
  double correction = 1.0546 - 0.00216 * static_cast<double>(temperature);
  return static_cast<float>(static_cast<double>(sensor) / correction);
}

void getHumid(int fd, float temperature) {
  Reading reading = read_payload(fd, Device::kHumidity);
  if (reading.outcome == Outcome::kComplete)
    reading.value = convert_humid(reading.payload[0], reading.payload[1], temperature);
  report_device(reading);
}
