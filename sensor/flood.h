// The flood device (letter F): a 2-byte raw count, low byte first, reported as received.
#pragma once

#include <cstdint>

/// The payload's count, 0 to 65535.
int flood_count(const uint8_t* payload);

/// Reads one flood payload and reports it.
void getFlood(int fd);
