// The report's lines.
#include "report.h"

#include <cstdarg>

namespace sensorsim {

void Report::line(const char* format, ...) {
  if (file_ == nullptr)
    return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void Report::end(const std::string& received, int status) {
  std::string text;
  char pair[4];
  for (unsigned char byte : received) {
    std::snprintf(pair, sizeof pair, " %02x", byte);
    text += pair;
  }
  line("received%s", text.c_str());
  line("exit %d", status);
}

void Report::close() {
  if (file_ != nullptr)
    std::fclose(file_);
  file_ = nullptr;
}

}  // namespace sensorsim
