// Checks of a metrics document: promtool, and the clock lines' values.
#include "metrics_check.h"

#include <time.h>

#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

namespace testsupport {

// Judges a metrics document in two ways: promtool reads it on standard input as a child process,
// and regular expressions pick out the clock lines, whose values must fit the run before they are
// masked.
double unix_now() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

std::string promtool() {
  const char* path = std::getenv("PROMTOOL");
  return path != nullptr ? path : "";
}

void expect_promtool_accepts(const std::string& document) {
  if (promtool().empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      ADD_FAILURE() << "promtool (Debian's prometheus package) is missing: the document goes "
                       "unchecked";
    return;
  }
  Outcome checked = run({promtool(), "check", "metrics"}, document);
  EXPECT_EQ(checked.status, 0) << checked.err;
  // Output on either stream fails the test, even when the exit status is 0.
  EXPECT_EQ(checked.out, "");
  EXPECT_EQ(checked.err, "");
}

std::string clock_masked(const std::string& document, const Outcome& run, double started) {
  std::string masked = document;
  const struct {
    const char* name;
    double low, high;
  } clocks[] = {{"sensorpoll_pass_duration_seconds", 0.0, run.seconds},
                {"sensorpoll_pass_timestamp_seconds", started, unix_now()}};
  for (const auto& clock : clocks) {
    std::smatch m;
    // The leading line end keeps the name from matching inside a comment line.
    if (!std::regex_search(masked, m,
                           std::regex(std::string("\n") + clock.name + " ([0-9]+\\.[0-9]{6})\n"))) {
      ADD_FAILURE() << "no line " << clock.name << " with six decimals";
      continue;
    }
    double value = std::strtod(m[1].str().c_str(), nullptr);
    // A millisecond of margin applies at both ends: a run of 0.25 seconds admits a duration up to
    // 0.251.
    EXPECT_GE(value, clock.low - 0.001) << clock.name;
    EXPECT_LE(value, clock.high + 0.001) << clock.name;
    // Only the digits go; the name and the line ends stay.
    masked.replace(m.position(1), m.length(1), "T");
  }
  return masked;
}

}  // namespace testsupport
