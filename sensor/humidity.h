// The humidity device (letter H): a 2-byte count of 1/1024 of full scale, low byte first,
// turned into relative humidity and corrected for the record's last temperature.
#pragma once

#include <cstdint>

/// Relative humidity in percent (not limited to 0..100) of a count at `temperature` degrees
/// Celsius.
float convert_humid(uint8_t low, uint8_t high, float temperature);

/// Reads one humidity payload and reports it (its value 0 when the read was not complete).
void getHumid(int fd, float temperature);
