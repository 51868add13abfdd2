// SIGALRM handling for the watchdog; the only place that speaks signals.
//
// The handler puts out the watchdog's report (the expiry action that main hands over) and ends
// the process. A text report
// is printed with stdio, which is sound only where the signal has not interrupted stdio
// itself: there it would mix its line into a half-written buffer, or lose or repeat output.
// So the handler ends the pass at once only while the pass waits in a read of the line
// (inside read(), never inside stdio, nor in the middle of storing a reading). Anywhere else
// it only marks the alarm as due and starts the output grace, and returns: the print it
// interrupted goes on (the handler is installed with SA_RESTART, so a write that standard
// output holds back is resumed, not failed), and the pass ends at its next wait on the line
// or at its end. A second alarm, at the end of the grace, finds the pass still held back by
// its output (or in its last flush) and ends the process with _exit(), which touches no stdio
// state. A read cut short by the alarm never comes back: the handler does not return there.
#include "watchdog.h"

#include <signal.h>
#include <unistd.h>

#include "pass.h"

namespace {

enum State : sig_atomic_t {
  kWatching,  // the alarm has not come
  kDue,       // it came outside a wait on the line; the grace runs
  kEnding,    // the pass is on its way out; the grace runs
};

volatile sig_atomic_t state = kWatching;
volatile sig_atomic_t waiting_on_line = 0;

// Set before the alarm is, and read by the handler only.
WatchdogExpiry volatile expiry = nullptr;

[[noreturn]] void report_and_end() {
  state = kEnding;
  if (expiry != nullptr)
    expiry();
  _exit(kPassFailed);
}

}  // namespace

void alarm_wakeup(int) {
  if (state != kWatching)
    _exit(kPassFailed);
  alarm(kOutputGraceSeconds);
  if (waiting_on_line)
    report_and_end();
  state = kDue;
}

void arm_watchdog(unsigned seconds, WatchdogExpiry expire) {
  expiry = expire;
  // Static, so zero from the start (and no call to clear it): every field it uses is set here.
  static struct sigaction action;
  action.sa_handler = alarm_wakeup;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: the alarm that ends the grace must come through also while the handler
  // itself is ending the pass.
  action.sa_flags = SA_RESTART | SA_NODEFER;
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

void watchdog_open() {
  // Both are volatile, so the flag is set before the state is looked at: an alarm that came
  // before has left the state due, one that comes after finds the flag.
  waiting_on_line = 1;
  watchdog_check();
}

void watchdog_close() {
  waiting_on_line = 0;
}

void watchdog_check() {
  if (state == kDue)
    report_and_end();
}

void watchdog_ending() {
  if (state == kWatching) {
    state = kEnding;
    arm_watchdog(kOutputGraceSeconds, expiry);
  }
}
