// The serial line to the sensor controller: the line settings and the line speed.
//
// config_serial builds the settings from zero (no earlier setting survives), discards
// pending input and applies them at once: 8N1 at the given speed, raw input with no
// translation, echo or flow control, and reads that return at 9 bytes or after a 1.0 s
// pause between bytes. The reader's every wait on the line follows from these settings.
#pragma once

#include <termios.h>

/// Applies the controller's line settings: 0 on success, else the apply step's error
/// (an errno value). Prints nothing: the caller reports a failure (report_setup_failed).
int config_serial(int fd, speed_t speed, int flow_control);

/// The line's input speed in bits per second; -1 when unknown or unreadable.
int getbaud(int fd);

/// The bits per second of a speed code; -1 for a value that is no speed code.
int baud_number(speed_t code);
