// The humidity device: its payload read, its report lines and its conversion.
#include "humidity.h"

#include <cstdio>

#include "line_io.h"
#include "outcome.h"
#include "report.h"

float convert_humid(uint8_t low, uint8_t high, float temperature) {
  int32_t count = high << 8 | low;
  if (kVerbose)
    printf("Raw Humid:%d\n", count);
  double fraction = static_cast<double>(static_cast<float>(count)) / 1024.0;
  // The sensor's own humidity is held in single precision before the correction; the
  // rounding shows in the sixth decimal of the printed value.
  float sensor = static_cast<float>((fraction - 0.1515) / 0.00636);
  double correction = 1.0546 - 0.00216 * static_cast<double>(temperature);
  return static_cast<float>(static_cast<double>(sensor) / correction);
}

void getHumid(int fd, float temperature) {
  constexpr int kPayload = 2;
  uint8_t payload[kPayload] = {};
  int count = read_line(fd, payload, kPayload);
  if (kVerbose)
    printf("%d bytes read:'%02hhx %02hhx'\n", count, payload[0], payload[1]);
  if (!print_read_failure(count, kPayload))
    return;
  printf("%f\n", static_cast<double>(convert_humid(payload[0], payload[1], temperature)));
}
