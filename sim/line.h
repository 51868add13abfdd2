// The line that the controller serves: where it comes from, its settings, its pending input.
#pragma once

#include <termios.h>

#include <string>

namespace sensorsim {

/// The two ends of the line. On a pseudo-terminal the controller's end is the master and the
/// reader's end the slave. On an attached device (attach.h) both are its one descriptor: the
/// reader's end is at the far end of the wire, out of reach, and nothing but replies may be
/// written to the device.
struct Line {
  int controller = -1;  ///< what the simulated controller reads and writes
  int reader = -1;      ///< the end whose settings the reader sets, held open for the whole run
                        ///< (so that the command's close never hangs up the controller's end)
  std::string path;     ///< where the command opens the reader's end, or the attached device

  /// Whether this is an attached device, whose reader's end is out of reach.
  bool attached() const { return reader >= 0 && reader == controller; }
};

/// Opens a fresh pseudo-terminal as the line. False, with `error`, when it cannot be had.
bool open_pty_line(Line& line, std::string& error);

/// The settings of an untouched serial port, made from the line's own: raw, no echo, 9600
/// baud, reads of at least one byte without a timer.
bool untouched_settings(const Line& line, termios& settings, std::string& error);

/// `settings` changed into what a reader must undo: canonical input with echo, CR/NL
/// translation, stripping to 7 bits, software flow control, two stop bits, output
/// post-processing and 9600 baud.
termios wrong_settings(termios settings);

/// Applies `settings` to the line at once.
bool apply_settings(const Line& line, const termios& settings, std::string& error);

/// Puts `bytes` into the line's input queue, as if the controller had sent them before the
/// command started, and waits until the line discipline holds them all.
bool queue_pending(const Line& line, const std::string& bytes, std::string& error);

}  // namespace sensorsim
