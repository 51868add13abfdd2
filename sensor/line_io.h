// Reads of the serial line. Each waits as the line settings say (for the first byte without
// limit, then until 9 bytes, the count asked for, or 1.0 s without a further byte), with the
// watchdog free to end the pass while it waits.
#pragma once

/// One read of up to `count` bytes: the byte count, 0, or -1 on error.
int read_line(int fd, void* buffer, int count);

/// Reads until all `count` bytes are in; false when a read delivers nothing or fails.
bool read_exactly(int fd, void* buffer, int count);
