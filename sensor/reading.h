// What a pass reads, as plain data: a device's reading and where its record sits in the reply.
// The ground floor of the reader: the device readers, the port records and every report
// renderer include it, and it includes nothing of theirs.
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

/// Most device letters a record can announce (N + 1 must fit a signed byte).
inline constexpr int kMaxDevices = 126;

/// Most splitters nested inside one another; a deeper splitter is a malformed record.
inline constexpr int kMaxSplitterDepth = 16;

/// Where a record sits in the reply: steps[0] is which of the pass's two records it is in
/// (1 or 2); under `depth` splitters, steps[1..depth] are its sub-port at each (from 1).
struct Place {
  int depth;
  uint8_t steps[kMaxSplitterDepth + 1];
};
