// The pass's watchdog: a pass that has not ended this many seconds after it was armed ends
// with the watchdog's report ("ERROR: Cannot connect to sensors" in the text builds) and exit
// status -1.
//
// The watchdog's report is put out only while the pass waits on the line (or at the end of
// the pass), never in the middle of a print, so it always follows the earlier output whole.
// An alarm that comes while the pass prints, or while standard output holds a write of the
// report back, lets the print go on for a short grace: the pass ends at its next wait on the
// line or at its end, as above. A standard output that holds it back past the grace (a pipe
// nobody reads) ends the process there and then, without the watchdog's report: it could only
// come before report output that is still waiting, and nothing already out is cut into.
#pragma once

/// How long an ending pass may still wait on standard output: after the alarm, and at its
/// other ways out (end_pass).
inline constexpr unsigned kOutputGraceSeconds = 5;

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

/// Ends a pass that failed before its end (its failure already reported): puts out the rest
/// of the report, giving standard output no more than the output grace, and exits with -1.
[[noreturn]] void end_pass();
