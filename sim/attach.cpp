// Attaching to a terminal device: the checks of the path, the serving settings.
#include "attach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sensorsim {

bool attach_line(const std::string& path, Line& line, termios& original, std::string& error) {
  // Only a character device can be a terminal; anything else is refused before it is opened.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISCHR(st.st_mode)) {
    error = path + " is not a terminal";
    return false;
  }
  // Non-blocking, so that the open does not wait for a carrier that the wire may not have.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!isatty(fd)) {
    close(fd);
    error = path + " is not a terminal";
    return false;
  }
  if (tcgetattr(fd, &original) != 0) {
    error = "cannot read the settings of " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  // What came in before the controller was there is not a request to it.
  tcflush(fd, TCIFLUSH);
  const termios settings = serving_settings(original);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    error = "cannot set " + path + " to 115200 8N1: " + std::strerror(errno);
    tcsetattr(fd, TCSANOW, &original);
    close(fd);
    return false;
  }
  line.controller = fd;
  line.reader = fd;
  line.path = path;
  return true;
}

termios serving_settings(termios settings) {
  settings.c_iflag = 0;
  settings.c_oflag = 0;
  settings.c_lflag = 0;
  settings.c_cflag = CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  return settings;
}

}  // namespace sensorsim
