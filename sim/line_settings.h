// Line settings as the report shows them: speeds as baud numbers, flag words as bit names.
#pragma once

#include <termios.h>

#include <string>

namespace sensorsim {

/// The baud number of a speed code (B0 is 0); -1 for a code that names no speed.
long speed_baud(speed_t code);

/// "ispeed N ospeed N iflag ... oflag ... cflag ... lflag ... vmin N vtime N": each flag word
/// as the '|'-joined names of its set bits in a fixed order, "0" when none is set.
std::string describe_settings(const termios& settings);

}  // namespace sensorsim
