// Line settings of the serial line; the only place that speaks termios.
#include "serial_line.h"

#include <cerrno>

int config_serial(int fd, speed_t speed, int flow_control) {
  // Static, so zero from the start (and no call to clear it); every field that is not zero
  // is set below on every call, so no earlier setting survives.
  static termios settings;
  settings.c_cflag = CS8 | CREAD | HUPCL | CLOCAL;
  if (flow_control != 0)
    settings.c_cflag |= CRTSCTS;
  settings.c_lflag = 0;
  settings.c_oflag = OPOST | OCRNL | OFILL;
  settings.c_iflag = IGNPAR;
  settings.c_cc[VMIN] = 9;
  settings.c_cc[VTIME] = 10;
  // An input speed of zero makes the line use the output speed for input too.
  cfsetispeed(&settings, B0);
  cfsetospeed(&settings, speed);
  tcflush(fd, TCIFLUSH);
  return tcsetattr(fd, TCSANOW, &settings) < 0 ? errno : 0;
}

int getbaud(int fd) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0)
    return -1;
  return baud_number(cfgetispeed(&settings));
}

namespace {

struct Speed {
  speed_t code;
  int baud;
};

// Every speed code that the platform's terminal header defines. The codes beyond the
// common set differ between systems, so each is taken only where it exists.
#define SPEED(n) \
  { B##n, n }
constexpr Speed kSpeeds[] = {
    SPEED(0),       SPEED(50),   SPEED(75),    SPEED(110),   SPEED(134),  SPEED(150),
    SPEED(200),     SPEED(300),  SPEED(600),   SPEED(1200),  SPEED(1800), SPEED(2400),
    SPEED(4800),    SPEED(9600), SPEED(19200), SPEED(38400),
#ifdef B7200
    SPEED(7200),
#endif
#ifdef B14400
    SPEED(14400),
#endif
#ifdef B28800
    SPEED(28800),
#endif
#ifdef B57600
    SPEED(57600),
#endif
#ifdef B76800
    SPEED(76800),
#endif
#ifdef B115200
    SPEED(115200),
#endif
#ifdef B230400
    SPEED(230400),
#endif
#ifdef B460800
    SPEED(460800),
#endif
#ifdef B500000
    SPEED(500000),
#endif
#ifdef B576000
    SPEED(576000),
#endif
#ifdef B921600
    SPEED(921600),
#endif
#ifdef B1000000
    SPEED(1000000),
#endif
#ifdef B1152000
    SPEED(1152000),
#endif
#ifdef B1500000
    SPEED(1500000),
#endif
#ifdef B2000000
    SPEED(2000000),
#endif
#ifdef B2500000
    SPEED(2500000),
#endif
#ifdef B3000000
    SPEED(3000000),
#endif
#ifdef B3500000
    SPEED(3500000),
#endif
#ifdef B4000000
    SPEED(4000000),
#endif
};
#undef SPEED

}  // namespace

int baud_number(speed_t code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.code == code)
      return speed.baud;
  }
  return -1;
}
