// The C library that built the programs under test, and the report texts that differ by it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace testsupport {

// Why some expected texts come in more than one version: the three C libraries that the
// programs are built with differ in three ways the reports show.
// - printf's %f. glibc rounds the exact binary value correctly (a decimal tie to even), and so
//   does musl. uClibc-ng rounds a decimal tie half up, and rounds up some values just below a
//   tie too: the flood volts of a count of 16, 16 * 3.3 / 1024 = 0.05156249999999999722...,
//   print as 0.051562 on glibc and musl and as 0.051563 on uClibc.
// - The system's error texts that %m prints: musl words some of them its own way (ENOTTY is
//   "Not a tty" where glibc and uClibc-ng say "Inappropriate ioctl for device").
// - When standard output, a pipe or a file, is first written. glibc and uClibc-ng buffer it
//   whole (4096 bytes, a pipe's block size) from the start. musl's stdout starts line-buffered
//   and learns that it is no terminal at its first write: the report's first line goes out at
//   once, what follows in writes of its 1024-byte buffer.
// Where a case's expected text falls on such a difference, the case holds the text of each
// library, and the C library that built the programs under test chooses: $TEST_C_LIBRARY,
// which the test build sets from PROGRAMS_UNDER_TEST_C_LIBRARY ("glibc", the default,
// "uclibc" or "musl").

/// True when the programs under test are built against the C library named (uclibc, musl).
inline bool programs_use(std::string_view name) {
  const char* library = std::getenv("TEST_C_LIBRARY");
  return library != nullptr && std::string_view(library) == name;
}

/// True when the programs under test are built against uClibc-ng.
inline bool programs_use_uclibc() {
  return programs_use("uclibc");
}

/// The text that %m prints for `error` in the programs under test: the host's (glibc's, which
/// uClibc-ng shares) unless musl words it otherwise. The errors listed are those the suites'
/// cases make the programs print.
inline std::string error_text(int error) {
  if (programs_use("musl") && error == ENOTTY)
    return "Not a tty";
  return std::strerror(error);
}

/// How many bytes of `report` the programs under test write to a standard output that is a
/// pipe as soon as they print them, before any buffer fills or the program ends: musl's first
/// line, nothing on glibc and uClibc-ng.
inline std::size_t output_written_at_once(std::string_view report) {
  if (!programs_use("musl"))
    return 0;
  const std::size_t end = report.find('\n');
  return end == std::string_view::npos ? 0 : end + 1;
}

/// A value printed with %f (a temperature or a humidity): alike in the three libraries for every
/// value that the suites' cases print, so the host's printf (glibc) gives it.
inline std::string fixed_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

/// A flood count's volts, count * 3.3 / 1024, as the verbose build prints them with %f. The
/// counts listed, those of the suites' cases that lie next to a tie, print differently on
/// uClibc-ng; every other count, and every count on musl, prints as the host's printf (glibc)
/// prints it.
inline std::string flood_volts(int count) {
  struct Texts {
    int count;
    const char* glibc;
    const char* uclibc;
  };
  static constexpr Texts kDiffering[] = {
      {16, "0.051562", "0.051563"},
      {80, "0.257812", "0.257813"},
      {112, "0.360937", "0.360938"},
  };
  for (const Texts& texts : kDiffering)
    if (texts.count == count)
      return programs_use_uclibc() ? texts.uclibc : texts.glibc;
  return fixed_text(count * 3.3 / 1024.0);
}

}  // namespace testsupport
