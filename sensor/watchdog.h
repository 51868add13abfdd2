// The pass's watchdog: a pass that has not ended this many seconds after it was armed ends
// with the watchdog's report ("ERROR: Cannot connect to sensors" in the text builds) and exit
// status -1.
//
// The alarm is taken only while the pass waits on the line (or at the end of the pass),
// never in the middle of a print, so its line always follows the earlier output whole.
#pragma once

/// SIGALRM's handler: puts out the watchdog's report and ends the process with status -1.
[[noreturn]] void alarm_wakeup(int signal_number);

/// Installs alarm_wakeup and sets the alarm; it is never cancelled.
void arm_watchdog(unsigned seconds);

/// Lets an alarm that is due, or comes, end the process (around a wait on the line).
void watchdog_open();

/// Holds the alarm back again until the next watchdog_open.
void watchdog_close();

/// Ends the process as the watchdog does when the alarm has come while it was held back.
void watchdog_check();
