// Port records: the framing of the controller's reply.
//
// A record is a port byte, a device count N and a format string of N letters and a zero
// byte, followed by one payload per letter, read by that device's reader. A record whose
// format string starts with S is a splitter: its second byte K announces K nested records,
// one per active sub-port. N = 0 ends a record after its two bytes. docs/protocol.md tells
// the user the whole of it, with the records that cannot be framed and a reply out of step.
#pragma once

#include "reading.h"

/// Reads one whole record of the reply, nested records included, and reports it: the
/// pass's first (`port` 1) or second (`port` 2).
void read_port(int fd, int port);
