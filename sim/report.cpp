// The report's lines.
#include "report.h"

#include <cerrno>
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
  // Only the first failure is kept. EIO fills in when errno is 0, because close() reads a zero
  // error_ as success.
  if ((std::fflush(file_) != 0 || std::ferror(file_)) && error_ == 0)
    error_ = errno != 0 ? errno : EIO;
}

void Report::end(const std::string& received, int status) {
  std::string text;
  char pair[4];
  // Taking each byte as unsigned keeps 0xff from being sign-extended: it prints as " ff", which
  // with its NUL exactly fills `pair`.
  for (unsigned char byte : received) {
    std::snprintf(pair, sizeof pair, " %02x", byte);
    text += pair;
  }
  line("received%s", text.c_str());
  line("exit %d", status);
}

bool Report::close(int& error) {
  if (file_ != nullptr && std::fclose(file_) != 0 && error_ == 0)
    error_ = errno;
  file_ = nullptr;
  error = error_;
  return error_ == 0;
}

}  // namespace sensorsim
