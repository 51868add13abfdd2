// sensorpoll: one polling pass of the sensor controller on the serial line, and its report.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
constexpr const char* kProgramName = kVerbose ? "sensorpoll-verbose" : "sensorpoll";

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

// A report that did not reach standard output (a full file system under the log, a closed
// stream) is a pass that did not deliver: it says so on standard error and ends with -1, so
// that whatever runs the reader learns that the reading is lost.
void check_report_written() {
  if (fflush(stdout) == 0 && !ferror(stdout))
    return;
  fprintf(stderr, "%s: cannot write the report: %m\n", kProgramName);
  exit(-1);
}

}  // namespace

int main() {
  // A failed open leaves -1, which the line setup reports.
  int fd = keep_off_standard_streams(open(SENSORPOLL_DEVICE, O_RDWR | O_NOCTTY | O_NONBLOCK));
  if (config_serial(fd, B115200, 0) < 0) {
    fprintf(stderr, "Unable to configure serial port: %m");
    printf("ERROR: Unable to configure serial port");
  } else {
    fcntl(fd, F_SETFL, 0);  // blocking reads from here on
  }
  if (kVerbose)
    printf("Opening Serial port at %d Baud\n", getbaud(fd));

  usleep(kPauseBeforeRequest);
  if (write(fd, &kRequest, 1) != 1) {
    puts("ERROR: Cannot write to sensors");
    exit(-1);
  }
  if (kVerbose)
    printf("Written %c[%d]\n\n", kRequest, kRequest);
  usleep(kPauseAfterRequest);

  arm_watchdog(kWatchdogSeconds);
  read_port(fd, 1);
  read_port(fd, 2);
  // The report's last lines go out while the alarm is still held back, and an alarm that
  // came while the report was being printed, or while these lines waited on a full pipe,
  // still ends the pass with its line after them. A report that could not be written ends
  // the pass first: the watchdog's line would be lost the same way.
  check_report_written();
  watchdog_check();
  close(fd);
  return 0;
}
