// The flood device (letter F): a 2-byte raw count, low byte first, printed as received.
#pragma once

/// Reads one flood payload and prints its outcome line (and, verbose, the count in volts).
void getFlood(int fd);
