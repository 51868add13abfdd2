#include "document.h"

#include <cinttypes>
#include <cstdio>

namespace fleetsim {

namespace {

constexpr char kTimestamp[] = "sensorpoll_pass_timestamp_seconds ";
constexpr int64_t kMicro = 1000000;

// Whole seconds of a Unix time in microseconds, rounded down (before 1970 too).
int64_t seconds_of(int64_t us) {
  return us >= 0 ? us / kMicro : -((-us + kMicro - 1) / kMicro);
}

}  // namespace

Document::Document(std::string text) {
  // The line of that name: at the start, or after a newline.
  size_t at = text.compare(0, sizeof kTimestamp - 1, kTimestamp) == 0 ? 0 : std::string::npos;
  if (at == std::string::npos) {
    at = text.find(std::string("\n") + kTimestamp);
    if (at != std::string::npos)
      ++at;
  }
  if (at == std::string::npos) {
    before_ = std::move(text);
    return;
  }
  const size_t value = at + sizeof kTimestamp - 1;
  size_t end = text.find('\n', value);
  if (end == std::string::npos)
    end = text.size();
  has_timestamp_ = true;
  before_ = text.substr(0, value);
  after_ = text.substr(end);
}

void Document::render(int64_t pass_end_us, int64_t now_us, std::string& out) const {
  char number[64];
  out += before_;
  if (has_timestamp_) {
    const int64_t seconds = seconds_of(pass_end_us);
    std::snprintf(number, sizeof number, "%" PRId64 ".%06" PRId64, seconds,
                  pass_end_us - seconds * kMicro);
    out += number;
    out += after_;
  }
  if (!out.empty() && out.back() != '\n')
    out += '\n';
  // The CGI script's lines, after the document it read.
  out +=
      "# HELP sensorpoll_document_age_seconds Seconds since the document was written, by the "
      "board's clock.\n"
      "# TYPE sensorpoll_document_age_seconds gauge\n";
  std::snprintf(number, sizeof number, "sensorpoll_document_age_seconds %" PRId64 "\n",
                seconds_of(now_us) - seconds_of(pass_end_us));
  out += number;
}

int64_t last_pass_end(int64_t now_us, int64_t period_us, int64_t phase_us) {
  int64_t into = (now_us - phase_us) % period_us;
  if (into < 0)
    into += period_us;
  return now_us - into;
}

int64_t board_phase(uint32_t index, int64_t period_us) {
  // Knuth's multiplicative hash: neighbouring boards far apart in the period.
  return static_cast<int64_t>((uint64_t{index} * 2654435761u) % 4294967296u) * period_us /
         4294967296;
}

}  // namespace fleetsim
