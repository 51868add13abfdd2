// sensorsim_probe: a tiny line client for the end-to-end checks of sensorsim.
//
//   sensorsim_probe DEVICE ACTION...
//     reader           flush the input, then set the line as the readers do (115200 8N1 raw,
//                      VMIN 9, VTIME 10)
//     flush            discard the input queue
//     pending          print "pending N": the bytes waiting in the input queue
//     send HEX         write the bytes (hex pairs, e.g. 52 or 5241) in one write
//     recv N SECONDS   read until N bytes came or SECONDS passed without a byte; print them
//                      in hex on one line
//     chunks N SECONDS the same, but print the size of each read instead
//     elapsed          print the whole milliseconds since the last send
//     kind             print "pty" when DEVICE is a pseudo-terminal slave, else "other"
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "sensorsim_probe: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

void reader_settings(int fd) {
  termios t;
  std::memset(&t, 0, sizeof t);
  t.c_cflag = CS8 | CREAD | HUPCL | CLOCAL;
  t.c_oflag = OPOST | OCRNL | OFILL;
  t.c_iflag = IGNPAR;
  t.c_cc[VMIN] = 9;
  t.c_cc[VTIME] = 10;
  cfsetispeed(&t, B0);
  cfsetospeed(&t, B115200);
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &t) != 0)
    die("tcsetattr");
}

std::string read_bytes(int fd, size_t limit, double quiet, std::string* sizes) {
  std::string bytes;
  double last = now();
  while (bytes.size() < limit) {
    double left = last + quiet - now();
    if (left <= 0)
      break;
    pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      die("poll");
    if (r == 0)
      continue;
    char buffer[4096];
    size_t want = limit - bytes.size() < sizeof buffer ? limit - bytes.size() : sizeof buffer;
    ssize_t n = read(fd, buffer, want);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (n <= 0)
      break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (sizes != nullptr) {
      if (!sizes->empty())
        *sizes += ' ';
      *sizes += std::to_string(n);
    }
    last = now();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sensorsim_probe DEVICE ACTION...\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    die(argv[1]);
  double sent_at = now();
  for (int i = 2; i < argc; ++i) {
    std::string action = argv[i];
    auto argument = [&](const char* what) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "sensorsim_probe: %s needs %s\n", action.c_str(), what);
        std::exit(2);
      }
      return std::string(argv[++i]);
    };
    if (action == "reader") {
      reader_settings(fd);
    } else if (action == "flush") {
      tcflush(fd, TCIFLUSH);
    } else if (action == "pending") {
      int count = -1;
      if (ioctl(fd, FIONREAD, &count) != 0)
        die("FIONREAD");
      std::printf("pending %d\n", count);
    } else if (action == "send") {
      std::string hex = argument("bytes"), bytes;
      for (size_t j = 0; j + 1 < hex.size(); j += 2) {
        bytes += static_cast<char>(std::strtol(hex.substr(j, 2).c_str(), nullptr, 16));
      }
      if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        die("write");
      sent_at = now();
    } else if (action == "recv" || action == "chunks") {
      size_t limit = std::strtoul(argument("a count").c_str(), nullptr, 10);
      double quiet = std::strtod(argument("seconds").c_str(), nullptr);
      std::string sizes;
      std::string bytes = read_bytes(fd, limit, quiet, action == "chunks" ? &sizes : nullptr);
      if (action == "chunks") {
        std::printf("%s\n", sizes.c_str());
      } else {
        for (size_t j = 0; j < bytes.size(); ++j) {
          std::printf(j == 0 ? "%02x" : " %02x", static_cast<unsigned char>(bytes[j]));
        }
        std::printf("\n");
      }
    } else if (action == "elapsed") {
      std::printf("%d\n", static_cast<int>((now() - sent_at) * 1000));
    } else if (action == "kind") {
      struct stat st;
      if (fstat(fd, &st) != 0)
        die("fstat");
      bool pty = S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
      std::printf("%s\n", pty ? "pty" : "other");
    } else {
      std::fprintf(stderr, "sensorsim_probe: unknown action '%s'\n", action.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  close(fd);
  return 0;
}
