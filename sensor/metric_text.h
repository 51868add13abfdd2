// Text of the metrics document: a buffer in storage the caller gives, a small formatter, and
// the document's numbers printed by integer arithmetic, so that one reading gives one text on
// every C library. All of it is async-signal-safe (of the C library it calls only strlen and
// memcpy), so the watchdog's handler may use it.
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

/// Appends `format` with its conversions: %s a string, %q a label value escaped as the
/// exposition format requires (backslash, double quote, line end), %d an int, %u an
/// unsigned, %0Nu an unsigned of at least N digits (N from 1 to 9).
void put(Text& text, const char* format, ...);

void append(Text& text, const char* s);
void append_label_value(Text& text, const char* value);
void append_int(Text& text, int32_t n);

/// A multiple of 1/16 (a temperature), exactly and in the shortest form: "25.0625", "-0.5",
/// "85", "-0".
void append_sixteenths(Text& text, float value);

/// `percent` / 100, from the text "%f" gives for it (six decimals, correctly rounded, ties
/// to even, as glibc does): 54.762741 gives "0.54762741". For magnitudes below 2^19 (the
/// reader's humidities stay within about -31 and 12,900); "NaN" for the rest.
void append_percent_as_ratio(Text& text, float percent);

/// A time as seconds with six decimals (a clock reading until the year 2106).
void append_seconds(Text& text, uint32_t seconds, long nanoseconds);
