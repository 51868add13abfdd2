// SIGALRM handling for the watchdog; the only place that speaks signals.
//
// The handler puts out the watchdog's report (report.h) and ends the process. A text report
// is printed with stdio, which is sound only when the signal has not interrupted stdio
// itself: then it would mix its line into a half-written buffer, or lose or repeat output.
// So SIGALRM stays blocked from the moment the watchdog is armed, and is let through only
// around the reads of the line: there the pass is inside read() or sigprocmask(), never
// inside stdio (nor in the middle of storing a reading), and the handler may use stdio and
// exit() safely. It is installed without SA_RESTART and never returns, so a read cut short
// by the alarm never comes back to report an error of its own.
#include "watchdog.h"

#include <signal.h>
#include <unistd.h>

#include "report.h"

namespace {

// SIGALRM alone; made once, as it is used around every read of the line.
sigset_t alarm_only;

}  // namespace

void alarm_wakeup(int) {
  report_watchdog();
}

void arm_watchdog(unsigned seconds) {
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  watchdog_close();
  struct sigaction action = {};
  action.sa_handler = alarm_wakeup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

void watchdog_open() {
  sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
}

void watchdog_close() {
  sigprocmask(SIG_BLOCK, &alarm_only, nullptr);
}

void watchdog_check() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGALRM) == 1)
    alarm_wakeup(SIGALRM);
}
