// The pass's watchdog: a pass that has not ended this many seconds after it was armed ends
// with the watchdog's report and exit status kPassFailed (pass.h, which holds its bounds).
// What the user sees of it, the output grace and the start bound is docs/protocol.md's
// ("The watchdog", "The grace", "The start bound"); watchdog.cpp says how the signal handler
// keeps to it.
#pragma once

/// SIGALRM's handler.
void alarm_wakeup(int signal_number);

/// What the watchdog does when it ends the pass: puts out the report with its ending and ends
/// the process. `main` hands it over (the report's report_watchdog), so that the watchdog
/// knows nothing of the report; should it return, the process ends all the same.
using WatchdogExpiry = void (*)();

/// Installs alarm_wakeup and sets the alarm, in place of one set before; it is never
/// cancelled. An alarm that has come before stays due. When it ends the pass, `expire` runs.
void arm_watchdog(unsigned seconds, WatchdogExpiry expire);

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
