// Text of the metrics document: a buffer in storage the caller gives, and the document's
// numbers printed by integer arithmetic, so that one reading gives one text on every C
// library. All of it is async-signal-safe (of the C library it calls only memcpy), so the
// watchdog's handler may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

/// Text built in `capacity` bytes at `data`; what does not fit is left out and sets `full`.
struct Text {
  char* data;
  size_t capacity;
  size_t size;
  bool full;
};

void append(Text& text, std::string_view s);

/// A literal: copied inline, its length known.
template <size_t N>
inline void append(Text& text, const char (&literal)[N]) {
  if (text.capacity - text.size < N - 1) {
    append(text, std::string_view(literal, N - 1));
    return;
  }
  memcpy(text.data + text.size, literal, N - 1);
  text.size += N - 1;
}

/// `n` in decimal, with at least `places` digits (leading zeros).
void append_unsigned(Text& text, uint32_t n, int places = 1);

void append_int(Text& text, int32_t n);

/// A label value, escaped as the exposition format requires (backslash, double quote, line
/// end).
void append_label_value(Text& text, std::string_view value);

/// A multiple of 1/16 (a temperature), exactly and in the shortest form: "25.0625", "-0.5",
/// "85", "-0".
void append_sixteenths(Text& text, float value);

/// `percent` / 100, from the text "%f" gives for it (six decimals, correctly rounded, ties
/// to even, as glibc does): 54.762741 gives "0.54762741". For magnitudes below 2^19 (the
/// reader's humidities stay within about -31 and 12,900); "NaN" for the rest.
void append_percent_as_ratio(Text& text, float percent);

/// A time as seconds with six decimals (a clock reading until the year 2106).
void append_seconds(Text& text, uint32_t seconds, long nanoseconds);
