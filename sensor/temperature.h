// The temperature device (letter T): a 9-byte payload whose first two bytes are a DS18B20
// temperature register, sixteenths of a degree Celsius, low byte first, sign in bit 15.
#pragma once

#include <cstdint>

/// The temperature a record assumes until its first complete temperature reading, and what
/// getTemp returns without one: the humidity sensor's reference point, where its
/// temperature correction is almost exactly 1.
inline constexpr float kReferenceTemperature = 25.0f;

/// Degrees Celsius of a raw register, a multiple of 1/16 from -127.9375 to 127.9375.
float convert_temp(uint8_t low, uint8_t high);

/// Reads one temperature payload, reports it and returns the temperature
/// (kReferenceTemperature when the read did not deliver all 9 bytes).
float getTemp(int fd);
