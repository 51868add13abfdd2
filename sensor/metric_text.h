// Text of the metrics document: a buffer in storage the caller gives, and the document's
// numbers printed by integer arithmetic, so that one reading gives one text on every C
// library. Nothing here calls the C library, so the watchdog's handler may use it all.
#pragma once

#include <cstddef>
#include <cstdint>

/// Text built in `capacity` bytes at `data`; what does not fit is left out and sets `full`.
struct Text {
  char* data;
  size_t capacity;
  size_t size;
  bool full;
};

void append(Text& text, const char* s);

/// A label value, escaped as the exposition format requires (backslash, double quote, line
/// end).
void append_label_value(Text& text, const char* value);

void append_int(Text& text, int64_t n);

/// A multiple of 1/16 (a temperature), exactly and in the shortest form: "25.0625", "-0.5",
/// "85", "-0".
void append_sixteenths(Text& text, float value);

/// `percent` / 100, from the text "%f" gives for it (six decimals, correctly rounded, ties
/// to even, as glibc does): 54.762741 gives "0.54762741". For magnitudes below 2^43.
void append_percent_as_ratio(Text& text, float percent);

/// A time as seconds with six decimals.
void append_seconds(Text& text, int64_t seconds, long nanoseconds);
