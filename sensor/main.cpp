// sensorpoll: one polling pass of the sensor controller on the serial line, and its report.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "line_lock.h"
#include "pass.h"
#include "port_record.h"
#include "report.h"
#include "serial_line.h"
#include "watchdog.h"

#ifndef SENSORPOLL_DEVICE
#define SENSORPOLL_DEVICE "/dev/ttyS0"
#endif

namespace {

constexpr unsigned char kRequest = 'R';

// Started with a standard stream closed, the open would hand the line that stream's
// descriptor, and the report (or the setup's failure lines) would go to the controller. The
// line moves above the standard descriptors and the stream stays closed, so writing to it
// fails and is reported as it should be.
int keep_off_standard_streams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO)
    return fd;
  int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Ends a pass that failed before its end (its failure already reported): puts out the rest
// of the report, giving standard output no more than the output grace.
[[noreturn]] void end_pass() {
  watchdog_ending();
  report_end();
  exit(kPassFailed);
}

}  // namespace

int main(int argc, char** argv) {
  arm_watchdog(kStartSeconds, report_watchdog);
  report_begin();
  if (!report_arguments(argc, argv))
    exit(kPassFailed);
  int fd = keep_off_standard_streams(open(SENSORPOLL_DEVICE, O_RDWR | O_NOCTTY | O_NONBLOCK));
  const int open_error = errno;
  // Before the setup, whose flush would discard a reply that another pass is reading.
  if (!hold_line(fd, kLineWaitSeconds)) {
    report_line_busy();
    end_pass();
  }
  // Without a line, the setup's failure names the error of the open.
  const int setup_error = fd < 0 ? open_error : config_serial(fd, B115200, 0);
  if (setup_error != 0)
    report_setup_failed(setup_error);
  else
    fcntl(fd, F_SETFL, 0);  // blocking reads from here on
  // Only the verbose report shows the speed: the other programs leave out its look-up.
  report_line(kVerbose ? getbaud(fd) : 0);

  usleep(kPauseBeforeRequest);
  if (write(fd, &kRequest, 1) != 1) {
    report_request_failed();
    end_pass();
  }
  report_request_written(kRequest);
  usleep(kPauseAfterRequest);

  arm_watchdog(kWatchdogSeconds, report_watchdog);
  read_port(fd, 1);
  read_port(fd, 2);
  // An alarm that came after the last read, outside any wait on the line, ends the pass with
  // the watchdog's report. The rest of the report goes out while the alarm is still held
  // back; a report that could not be written ends the pass (the watchdog's would be lost the
  // same way), and an alarm that came while it was written ends it after it.
  watchdog_check();
  if (!report_end())
    exit(kPassFailed);
  watchdog_check();
  close(fd);
  return 0;
}
