// Shared pieces of the hostile-reply suite.
#include "hostile.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace hostile {

// Splits, checks and compares captured reports for the hostile-reply tests. Line splitting is the
// base: the clean-end check counts watchdog lines among the pieces, and the verbose filter joins
// the pieces it keeps into a plain report. Joining needs no separators because each piece keeps
// its own line end.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string ending(const std::string& report) {
  return testing::PrintToString(report.substr(report.size() > 300 ? report.size() - 300 : 0));
}

void expect_clean_end(const testsupport::Outcome& r, const Build& build) {
  EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
  EXPECT_TRUE(r.status == 0 || r.status == 255) << "exit status " << r.status;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << "the report ends inside a line";
  if (build.verbose) {
    // A report shorter than the start fails this comparison instead of throwing, as substr clamps
    // the length.
    EXPECT_EQ(r.out.substr(0, kVerboseStart.size()), kVerboseStart);
  }
  const std::vector<std::string> lines = lines_of(r.out);
  // Whole pieces are compared, so watchdog text stuck to a cut line is not counted.
  const auto watchdog_lines = std::count(lines.begin(), lines.end(), kWatchdogLine);
  if (r.status == 255) {
    EXPECT_EQ(watchdog_lines, 1) << "report ending: " << ending(r.out);
    EXPECT_TRUE(!lines.empty() && lines.back() == kWatchdogLine)
        << "report ending: " << ending(r.out);
    // The alarm cannot come before its time.
    EXPECT_GE(r.seconds, kWatchdogSeconds - 0.5);
  } else {
    EXPECT_EQ(watchdog_lines, 0) << "report ending: " << ending(r.out);
  }
  EXPECT_LT(r.seconds, kWatchdogSeconds + kInterByteSeconds + kStartSlackSeconds);
}

testing::AssertionResult same_text(const std::string& actual, const std::string& expected) {
  if (actual == expected)
    return testing::AssertionSuccess();
  // If one text is a prefix of the other, this stops at the shorter size, still a valid start for
  // substr.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // A difference at byte 75 gives 15: the excerpt shows 60 bytes before it and up to 60 from
  // there.
  size_t from = at > 60 ? at - 60 : 0;
  return testing::AssertionFailure()
         << "the texts differ from byte " << at << " (of " << actual.size() << " and "
         << expected.size() << "):\n  actual:   ..."
         << testing::PrintToString(actual.substr(from, 120)) << "\n  expected: ..."
         << testing::PrintToString(expected.substr(from, 120));
}

std::string plain_part_of_verbose(const std::string& verbose) {
  std::string text = verbose;
  // A report without the complete start keeps all its text for the line filter below.
  if (text.starts_with(kVerboseStart))
    text.erase(0, kVerboseStart.size());
  std::string plain;
  for (const std::string& line : lines_of(text))
    if (!testsupport::is_verbose_only_line(line))
      plain += testsupport::unlabelled(line);
  return plain;
}

}  // namespace hostile
