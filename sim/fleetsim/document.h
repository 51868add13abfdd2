// A board's metrics document as the simulated fleet serves it: the text that sensorpoll-metrics
// wrote once for a reply, with the time of the pass and the document's age filled in for each
// request, as a board's CGI script serves its latest document.
#pragma once

#include <cstdint>
#include <string>

namespace fleetsim {

class Document {
 public:
  // TEXT is the document as the reader wrote it. Its line "sensorpoll_pass_timestamp_seconds
  // VALUE", when there is one, gets the pass's time in place of VALUE.
  explicit Document(std::string text);

  // The response body for a pass that ended at PASS_END_US (Unix time in microseconds) seen
  // at NOW_US: the document with that time, then the age by the board's clock in whole
  // seconds (now less the file's time, as the CGI script gives it), appended to OUT.
  void render(int64_t pass_end_us, int64_t now_us, std::string& out) const;

  bool has_timestamp() const { return has_timestamp_; }

 private:
  std::string before_;  // up to and with "sensorpoll_pass_timestamp_seconds "
  std::string after_;   // from the end of the line's value on
  bool has_timestamp_ = false;
};

// The end of the latest pass at NOW_US of a board whose passes end every PERIOD_US, PHASE_US
// into each period (0 <= PHASE_US < PERIOD_US).
int64_t last_pass_end(int64_t now_us, int64_t period_us, int64_t phase_us);

// Each board's place in the period, spread over it: board INDEX of any number.
int64_t board_phase(uint32_t index, int64_t period_us);

}  // namespace fleetsim
