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

}  // namespace

int main() {
  // A failed open leaves -1, which the line setup reports.
  int fd = open(SENSORPOLL_DEVICE, O_RDWR | O_NOCTTY | O_NONBLOCK);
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
  read_port(fd);
  read_port(fd);
  // The report's last lines go out while the alarm is still held back, and an alarm that
  // came while the report was being printed, or while these lines waited on a full pipe,
  // still ends the pass with its line after them.
  fflush(stdout);
  watchdog_check();
  close(fd);
  return 0;
}
