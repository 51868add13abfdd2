// Port records: the framing of the controller's reply.
//
// A record is a port byte, a device count N and a format string of N letters and a zero
// byte, followed by one payload per letter, read by that device's reader. A record whose
// format string starts with S is a splitter: its second byte K announces K nested records,
// one per active sub-port. N = 0 ends a record after its two bytes.
#pragma once

/// Most device letters a record can announce (N + 1 must fit a signed byte).
inline constexpr int kMaxDevices = 126;

/// Most splitters nested inside one another; a deeper splitter is a malformed record.
inline constexpr int kMaxSplitterDepth = 16;

/// Reads one whole port record, nested records included, and prints it. `depth` is the
/// number of splitters the record is nested in.
void read_port(int fd, int depth = 0);

/// Reads the `count` sub-port records of a splitter nested `depth` deep (none if count <= 0).
void handle_splitter(int count, int fd, int depth = 1);
