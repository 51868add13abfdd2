// The temperature device: its payload read, its report lines and its conversion.
#include "temperature.h"

#include <cstdio>

#include "line_io.h"
#include "outcome.h"
#include "report.h"

float convert_temp(uint8_t low, uint8_t high) {
  uint32_t reading = static_cast<uint32_t>(high) << 8 | low;
  bool negative = (high & 0x80) != 0;
  if (negative)
    reading = 0u - reading;  // two's complement: the magnitude in the low bits
  uint32_t magnitude = reading & 0x7FF;
  float whole = static_cast<float>(magnitude >> 4);
  float value = static_cast<float>(whole + (magnitude & 0xF) / 16.0);
  // The sign goes on last, so a negative reading of magnitude 0 gives -0.0.
  return negative ? -value : value;
}

float getTemp(int fd) {
  constexpr int kPayload = 9;
  uint8_t payload[kPayload] = {};
  int count = read_line(fd, payload, kPayload);
  if (kVerbose) {
    printf("%d bytes read:'%02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx'\n",
           count, payload[0], payload[1], payload[2], payload[3], payload[4], payload[5],
           payload[6], payload[7], payload[8]);
  }
  if (!print_read_failure(count, kPayload))
    return kReferenceTemperature;
  float value = convert_temp(payload[0], payload[1]);
  printf("%f\n", static_cast<double>(value));
  return value;
}
