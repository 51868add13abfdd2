// The outcome of a device's one payload read.
#pragma once

enum class Outcome { kComplete, kMissing, kSerialError, kShort };

/// The outcome of a read that returned `count` of `expected` bytes, tested in this order:
/// 0 is missing, `expected` complete, -1 a serial error, any other count short.
Outcome read_outcome(int count, int expected);
