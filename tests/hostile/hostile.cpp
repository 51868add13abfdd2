// Shared pieces of the hostile-reply suite.
#include "hostile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <gtest/gtest.h>

namespace hostile {

std::string script_of(const std::string& bytes) {
  std::string text;
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    text += pair;
    text += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return text;
}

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
    EXPECT_EQ(r.out.substr(0, kVerboseStart.size()), kVerboseStart);
  }
  const std::vector<std::string> lines = lines_of(r.out);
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
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  size_t from = at > 60 ? at - 60 : 0;
  return testing::AssertionFailure()
         << "the texts differ from byte " << at << " (of " << actual.size() << " and "
         << expected.size() << "):\n  actual:   ..."
         << testing::PrintToString(actual.substr(from, 120)) << "\n  expected: ..."
         << testing::PrintToString(expected.substr(from, 120));
}

namespace {

bool starts_with(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}

// "<count> bytes read:'", the start of a device's raw-bytes line.
bool is_raw_bytes_line(const std::string& line) {
  size_t i = line.size() > 0 && line[0] == '-' ? 1 : 0;
  size_t digits = i;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  return digits > i && line.compare(digits, 13, " bytes read:'") == 0;
}

}  // namespace

std::string plain_part_of_verbose(const std::string& verbose) {
  std::string text = verbose;
  if (starts_with(text, kVerboseStart.c_str()))
    text.erase(0, kVerboseStart.size());
  std::string plain;
  for (const std::string& line : lines_of(text)) {
    bool splitter = starts_with(line, "Port:") &&
                    line.find(" -- Splitter with ") != std::string::npos &&
                    line.ends_with(" active ports\n");
    if (splitter || starts_with(line, "ERROR: Malformed port record: ") ||
        is_raw_bytes_line(line) || starts_with(line, "Raw Humid:") ||
        line.ends_with(" of 3.3v\n")) {
      continue;
    }
    std::string kept = line;
    for (const std::string label : {"Port:", "#devices:", "format:"}) {
      if (starts_with(line, label.c_str())) {
        kept = line.substr(label.size());
        break;
      }
    }
    plain += kept;
  }
  return plain;
}

}  // namespace hostile
