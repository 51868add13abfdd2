// Port records: the framing of the controller's reply.
//
// A record is a port byte, a device count N and a format string of N letters and a zero
// byte, followed by one payload per letter, read by that device's reader. A record whose
// format string starts with S is a splitter: its second byte K announces K nested records,
// one per active sub-port. N = 0 ends a record after its two bytes. docs/protocol.md tells
// the user the whole of it, with the records that cannot be framed and a reply out of step.
#pragma once

#include <cstdint>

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

/// Reads one whole record of the reply, nested records included, and reports it: the
/// pass's first (`port` 1) or second (`port` 2).
void read_port(int fd, int port);
