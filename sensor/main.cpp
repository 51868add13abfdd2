// sensorpoll: one polling pass of the sensor controller on the serial line, and its report.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "line_lock.h"
#include "port_record.h"
#include "report.h"
#include "serial_line.h"
#include "watchdog.h"

#ifndef SENSORPOLL_DEVICE
#define SENSORPOLL_DEVICE "/dev/ttyS0"
#endif

namespace {

constexpr unsigned char kRequest = 'R';
constexpr useconds_t kPauseBeforeRequest = 100000;
constexpr useconds_t kPauseAfterRequest = 50000;
constexpr unsigned kWatchdogSeconds = 25;
// Until the watchdog proper is armed, it bounds the start of the pass: the wait for the line
// (a little longer than its bound on a busy machine), the setup and the pauses, where a
// standard output or error that takes nothing could otherwise hold the pass for good.
constexpr unsigned kStartSeconds = kLineWaitSeconds + kOutputGraceSeconds;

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

}  // namespace

int main(int argc, char** argv) {
  arm_watchdog(kStartSeconds);
  report_begin();
  if (!report_arguments(argc, argv))
    exit(-1);
  int fd = keep_off_standard_streams(open(SENSORPOLL_DEVICE, O_RDWR | O_NOCTTY | O_NONBLOCK));
  const int open_error = errno;
  // Before the setup, whose flush would discard a reply that another pass is reading.
  if (!hold_line(fd, kLineWaitSeconds)) {
    report_line_busy();
    end_pass();
  }
  // Without a line, the setup's failure lines name the error of the open.
  bool configured =
      (fd < 0 ? report_setup_failure(open_error) : config_serial(fd, B115200, 0)) >= 0;
  if (configured)
    fcntl(fd, F_SETFL, 0);  // blocking reads from here on
  else
    fprintf(stderr, "Unable to configure serial port: %m");
  report_line(fd, configured);

  usleep(kPauseBeforeRequest);
  if (write(fd, &kRequest, 1) != 1) {
    report_request_failed();
    end_pass();
  }
  report_request_written(kRequest);
  usleep(kPauseAfterRequest);

  arm_watchdog(kWatchdogSeconds);
  read_port(fd, 1);
  read_port(fd, 2);
  // An alarm that came after the last read, outside any wait on the line, ends the pass with
  // the watchdog's report. The rest of the report goes out while the alarm is still held
  // back; a report that could not be written ends the pass (the watchdog's would be lost the
  // same way), and an alarm that came while it was written ends it after it.
  watchdog_check();
  if (!report_end())
    exit(-1);
  watchdog_check();
  close(fd);
  return 0;
}
