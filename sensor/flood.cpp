// The flood device: its payload read and its report lines.
#include "flood.h"

#include <cstdint>
#include <cstdio>

#include "line_io.h"
#include "outcome.h"
#include "report.h"

void getFlood(int fd) {
  constexpr int kPayload = 2;
  uint8_t payload[kPayload] = {};
  int count = read_line(fd, payload, kPayload);
  // High byte first, so that the two pairs of digits read as the count in hexadecimal.
  if (kVerbose)
    printf("%d bytes read:'%02hhx %02hhx'\n", count, payload[1], payload[0]);
  int32_t flood = payload[1] << 8 | payload[0];
  if (print_read_failure(count, kPayload))
    printf("%d\n", flood);
  // A 3.3 V full scale of 1024 steps.
  if (kVerbose)
    printf("%f of 3.3v\n", flood * 3.3 / 1024.0);
}
