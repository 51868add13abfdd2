// A terminal device as the line: a serial port (a USB-serial adapter wired to a board, an
// emulator's serial device) whose reader is at the far end of the wire.
#pragma once

#include <termios.h>

#include <string>

#include "line.h"

namespace sensorsim {

/// Opens the terminal at `path` as the line: one descriptor, non-blocking, is both of its
/// ends, since the reader's end is out of reach. Saves the device's settings in `original`,
/// discards the input that came before, and sets serving_settings(). False, with `error`,
/// for a path that is no terminal or that cannot be opened or set; the device is then left
/// as it was.
bool attach_line(const std::string& path, Line& line, termios& original, std::string& error);

/// `settings` made 115200 baud, 8 data bits, no parity, one stop bit and raw: no input or
/// output processing, no flow control, no modem control (CLOCAL), the receiver on (CREAD),
/// and reads that return what is there (VMIN 1, VTIME 0).
termios serving_settings(termios settings);

}  // namespace sensorsim
