// The humidity device (letter H): a 2-byte count of 1/1024 of full scale, low byte first,
// turned into relative humidity and corrected for the record's last temperature.
#pragma once

#include <cstdint>

/// The payload's count, 0 to 65535.
int humidity_count(uint8_t low, uint8_t high);

/// Relative humidity in percent (not limited to 0..100) of a count at `temperature` degrees
/// Celsius.
float convert_humid(uint8_t low, uint8_t high, float temperature);

/// Reads one humidity payload and reports it.
void getHumid(int fd, float temperature);
