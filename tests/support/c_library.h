// The C library that built the programs under test, and the report texts that differ by it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace testsupport {

// Why some expected texts come in two versions: printf's %f is not the same in the two C
// libraries that the programs are built with. glibc rounds the exact binary value correctly
// (a decimal tie to even). uClibc-ng rounds a decimal tie half up, and rounds up some values
// just below a tie too: the flood volts of a count of 16, 16 * 3.3 / 1024 =
// 0.05156249999999999722..., print as 0.051562 on glibc and as 0.051563 on uClibc. Where a
// case's expected line falls on such a value, the case holds the text of each library, and the
// C library that built the programs under test chooses: $TEST_C_LIBRARY, which the test build
// sets from PROGRAMS_UNDER_TEST_C_LIBRARY ("glibc", the default, or "uclibc").

/// True when the programs under test are built against uClibc-ng.
inline bool programs_use_uclibc() {
  const char* library = std::getenv("TEST_C_LIBRARY");
  return library != nullptr && std::string_view(library) == "uclibc";
}

/// A value printed with %f (a temperature or a humidity): alike in both libraries for every
/// value that the suites' cases print, so the host's printf (glibc) gives it.
inline std::string fixed_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

/// A flood count's volts, count * 3.3 / 1024, as the verbose build prints them with %f. The
/// counts listed, those of the suites' cases that lie next to a tie, print differently in the
/// two libraries; every other count prints alike, as the host's printf (glibc) prints it.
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
