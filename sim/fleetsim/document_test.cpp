/*
 * Checks how a metrics document is filled in for one request and how boards' passes are placed in
 * time. Each test passes fixed microsecond times to the functions, so no result depends on the
 * real clock. The first two walk tables of cases, comparing the rendered text or the computed pass
 * end exactly; the last checks how phases are distributed over many board indexes.
 */
#include "document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fleetsim::Document;

constexpr char kAge[] =
    "# HELP sensorpoll_document_age_seconds Seconds since the document was written, by the "
    "board's clock.\n"
    "# TYPE sensorpoll_document_age_seconds gauge\n";

// The output starts non-empty because render must append: a caller may already have put response
// headers there.
std::string rendered(const std::string& text, int64_t end_us, int64_t now_us) {
  std::string out = "head\n";
  Document(text).render(end_us, now_us, out);
  return out;
}

TEST(DocumentTest, PassTimeAndAgeFilledIn) {
  struct Case {
    const char* name;
    std::string text;
    int64_t end_us;
    int64_t now_us;
    std::string expected;
  };
  const std::string head = "sensorpoll_pass_completed 1\n";
  // In the first case 3.85 s elapse, yet the age is 4: both times are cut to whole seconds before
  // subtracting.
  const Case cases[] = {
      {"the time replaced, the age in whole seconds of the clock",
       head + "sensorpoll_pass_timestamp_seconds 1799113529.482013\nlast 1\n", 1800000000'250000,
       1800000004'100000,
       head + "sensorpoll_pass_timestamp_seconds 1800000000.250000\nlast 1\n" + kAge +
           "sensorpoll_document_age_seconds 4\n"},
      // date +%s less the file's whole second: 0.9 s after a pass at .9 is one second.
      {"an age across a second", head + "sensorpoll_pass_timestamp_seconds 1\n", 1800000000'900000,
       1800000001'800000,
       head + "sensorpoll_pass_timestamp_seconds 1800000000.900000\n" + kAge +
           "sensorpoll_document_age_seconds 1\n"},
      {"the time on the last line, without a newline", "sensorpoll_pass_timestamp_seconds 5",
       2'000001, 2'000001,
       std::string("sensorpoll_pass_timestamp_seconds 2.000001\n") + kAge +
           "sensorpoll_document_age_seconds 0\n"},
      {"no pass time in the document (a failed pass): served as it is",
       "sensorpoll_pass_failure{reason=\"watchdog\"} 1\n", 30'000000, 45'000000,
       std::string("sensorpoll_pass_failure{reason=\"watchdog\"} 1\n") + kAge +
           "sensorpoll_document_age_seconds 15\n"},
      {"a name that only starts like the time's is left alone",
       "sensorpoll_pass_timestamp_seconds_other 7\n", 1'000000, 1'000000,
       std::string("sensorpoll_pass_timestamp_seconds_other 7\n") + kAge +
           "sensorpoll_document_age_seconds 0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rendered(c.text, c.end_us, c.now_us), "head\n" + c.expected) << c.name;
  }
}

TEST(DocumentTest, LastPassEndsAtTheBoardsMomentOfThePeriod) {
  const int64_t period = 15'000000;
  struct Case {
    int64_t now;
    int64_t phase;
    int64_t expected;
  };
  // In the last case (1 s - 2 s) % 15 s is -1 s in C++, so a period is added: 14 s into the
  // period, and the pass ended at 1 s - 14 s = -13 s.
  const Case cases[] = {
      {30'000000, 0, 30'000000},  // a pass ends right now
      {44'999999, 0, 30'000000},  // the next one not yet
      {44'999999, 14'999999, 44'999999}, {44'999998, 14'999999, 29'999999},
      {1'000000, 2'000000, -13'000000},  // before the first period of the clock
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fleetsim::last_pass_end(c.now, period, c.phase), c.expected)
        << c.now << " " << c.phase;
  }
}

TEST(DocumentTest, PhasesSpreadOverThePeriod) {
  const int64_t period = 15'000000;
  int per_second[15] = {};
  for (uint32_t board = 0; board < 15000; ++board) {
    const int64_t phase = fleetsim::board_phase(board, period);
    // These must be fatal: a phase outside the period could index past the 15 counters below.
    ASSERT_GE(phase, 0);
    ASSERT_LT(phase, period);
    ++per_second[phase / 1'000000];
  }
  // Each second of the period gets about a fifteenth of the boards.
  for (const int count : per_second) {
    // 15000 boards over 15 seconds average 1000 each. The hash has no randomness, so the counts
    // repeat on every run.
    EXPECT_GT(count, 900);
    EXPECT_LT(count, 1100);
  }
}

}  // namespace
