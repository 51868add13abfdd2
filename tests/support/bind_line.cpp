// bind_line LINE DEVICE COMMAND [ARG...]: runs COMMAND in a private mount namespace in which
// the terminal LINE is at DEVICE, as sensorsim's first form does with its own pseudo-terminal.
// For tests of a reader, built for DEVICE, on a line that another program serves (one end of
// a wire whose other end sensorsim --attach serves). Exit status: COMMAND's; 1 when the
// namespace cannot be set up; 2 for bad usage; 127 when COMMAND cannot be run.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "namespace.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bind_line LINE DEVICE COMMAND [ARG...]\n");
    return 2;
  }
  std::string error;
  if (!sensorsim::enter_private_line(argv[1], argv[2], sensorsim::LineKind::kPty, error)) {
    std::fprintf(stderr, "bind_line: %s\n", error.c_str());
    return 1;
  }
  execvp(argv[3], argv + 3);
  std::fprintf(stderr, "bind_line: cannot run %s: %s\n", argv[3], std::strerror(errno));
  return 127;
}
