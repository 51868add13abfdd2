// The flood device (letter F): a 2-byte raw count, low byte first, reported as received.
#pragma once

/// Reads one flood payload and reports it, its value the count (whatever the outcome: the
/// bytes read, zeros where unread).
void getFlood(int fd);
