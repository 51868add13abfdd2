// The pass's watchdog: a pass that has not ended this many seconds after it was armed ends
// with the watchdog's report ("ERROR: Cannot connect to sensors" in the text builds) and exit
// status kPassFailed (pass.h, which holds its bounds).
//
// The watchdog's report is put out only while the pass waits on the line (or at the end of
// the pass), never in the middle of a print, so it always follows the earlier output whole.
// An alarm that comes while the pass prints, or while standard output holds a write of the
// report back, lets the print go on for a short grace: the pass ends at its next wait on the
// line or at its end, as above. A standard output that holds it back past the grace (a pipe
// nobody reads) ends the process there and then, without the watchdog's report: it could only
// come before report output that is still waiting, and nothing already out is cut into.
#pragma once

/// SIGALRM's handler.
void alarm_wakeup(int signal_number);

/// Installs alarm_wakeup and sets the alarm, in place of one set before; it is never
/// cancelled. An alarm that has come before stays due.
void arm_watchdog(unsigned seconds);

/// Lets an alarm that is due, or comes, end the process (around a wait on the line).
void watchdog_open();

/// Ends the window that watchdog_open began.
void watchdog_close();

/// Ends the process as the watchdog does when the alarm has come since it was armed.
void watchdog_check();

/// The pass is on its way out before its end: from here standard output has no more than the
/// output grace (kOutputGraceSeconds) to take the rest of the report, unless the alarm has
/// already come and its grace runs.
void watchdog_ending();
