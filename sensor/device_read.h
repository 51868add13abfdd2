// A device's payload read, shared by the device readers (temperature.h, humidity.h, flood.h),
// which add only their conversion to it.
#pragma once

#include <cstdint>

enum class Device : uint8_t { kTemperature, kHumidity, kFlood };

/// The outcome of a device's one payload read.
enum class Outcome : uint8_t { kComplete, kMissing, kSerialError, kShort };

/// The bytes of a device's payload.
constexpr int payload_size(Device device) {
  return device == Device::kTemperature ? 9 : 2;
}

/// A device's one payload read, as the report shows it.
struct Reading {
  Device device;
  Outcome outcome;
  int count;           ///< what the read returned: bytes, 0 or -1
  uint16_t raw;        ///< the payload's first two bytes, low byte first (0 where unread)
  float value;         ///< degrees Celsius, percent humidity or the flood count
  uint8_t payload[9];  ///< the whole payload (9 or 2 bytes), zeros where unread
};

/// The outcome of a read that returned `count` of `expected` bytes, tested in this order:
/// 0 is missing, `expected` complete, -1 a serial error, any other count short.
Outcome read_outcome(int count, int expected);

/// Reads one payload of `device` from the line: its count, outcome and raw field; the value
/// is 0 for the device's reader to set.
Reading read_payload(int fd, Device device);
