// The outcome of a device's one payload read, and the line that reports a failed one.
#pragma once

/// For a read that returned `count` of `expected` bytes: prints "ERROR_MISSING" (0 bytes),
/// "ERROR_SERIAL" (-1) or "ERROR_BYTECOUNT:<count> assumed <expected>" (any other short
/// count) and returns false; returns true, printing nothing, when the payload is complete.
bool print_read_failure(int count, int expected);
