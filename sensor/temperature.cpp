// The temperature device: its payload read and its conversion.
#include "temperature.h"

#include "device_read.h"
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
  Reading reading = read_payload(fd, Device::kTemperature);
  reading.value = reading.outcome == Outcome::kComplete
                      ? convert_temp(reading.payload[0], reading.payload[1])
                      : kReferenceTemperature;
  report_device(reading);
  return reading.value;
}
