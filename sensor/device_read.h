// A device's payload read, shared by the device readers (temperature.h, humidity.h, flood.h),
// which add only their conversion to it.
#pragma once

#include "reading.h"

/// The outcome of a read that returned `count` of `expected` bytes, tested in this order:
/// 0 is missing, `expected` complete, -1 a serial error, any other count short.
Outcome read_outcome(int count, int expected);

/// Reads one payload of `device` from the line: its count, outcome and raw field; the value
/// is 0 for the device's reader to set.
Reading read_payload(int fd, Device device);
