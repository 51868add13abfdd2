// The watchdog on periods of a second: an alarm while the pass waits on the line ends it at
// once with the watchdog's report; one that comes outside a wait is held back until the pass
// next looks (watchdog_check) or waits. Each case ends its process, so each is a death test,
// with standard output sent to standard error so that the report can be matched.
#include "watchdog.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "expected_report.h"
#include "pass.h"
#include "report.h"

namespace {

// The watchdog's report as the death test's pattern: the whole of standard error.
std::string report_only() {
  return "^" + testsupport::kWatchdogLine + "$";
}

// Standard output into standard error, which the death test matches, unbuffered so that
// nothing of it waits in a buffer at the end.
void output_to_error() {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  setvbuf(stdout, nullptr, _IONBF, 0);
}

constexpr int kFailedStatus = kPassFailed & 0xFF;

TEST(WatchdogDeathTest, AnAlarmWhileWaitingOnTheLineEndsThePassWithItsReport) {
  EXPECT_EXIT(
      {
        output_to_error();
        arm_watchdog(60, report_watchdog);
        arm_watchdog(1, report_watchdog);  // in place of the first
        watchdog_open();
        for (;;) pause();
      },
      testing::ExitedWithCode(kFailedStatus), report_only());
}

TEST(WatchdogDeathTest, AnAlarmOutsideAWaitEndsThePassAtTheNextCheck) {
  EXPECT_EXIT(
      {
        output_to_error();
        arm_watchdog(1, report_watchdog);
        // The alarm cuts the sleep short and is held back: the pass goes on to its check.
        usleep(1500000);
        printf("printed after the alarm\n");
        watchdog_check();
        _exit(0);
      },
      testing::ExitedWithCode(kFailedStatus),
      "^printed after the alarm\n" + testsupport::kWatchdogLine + "$");
}

TEST(WatchdogDeathTest, AnAlarmOutsideAWaitEndsThePassAtTheNextWait) {
  EXPECT_EXIT(
      {
        output_to_error();
        arm_watchdog(1, report_watchdog);
        usleep(1500000);
        watchdog_open();
        _exit(0);
      },
      testing::ExitedWithCode(kFailedStatus), report_only());
}

TEST(WatchdogDeathTest, BeforeTheAlarmTheChecksAndWaitsLetThePassGoOn) {
  EXPECT_EXIT(
      {
        output_to_error();
        arm_watchdog(2, report_watchdog);
        watchdog_check();
        watchdog_open();
        watchdog_close();
        watchdog_ending();
        _exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
