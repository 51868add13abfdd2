// Text of the metrics document: pieces put one after another at a cursor, and the document's
// numbers printed by integer arithmetic, so that one reading gives one text on every C
// library. All of it is async-signal-safe (of the C library it calls only memcpy), so the
// watchdog's handler may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// Where the next piece of text goes; each put moves it past its piece. The caller points it
/// at storage with room for everything it then puts.
extern char* text_end;

void put(const char* text, size_t size);

inline void put(std::string_view text) {
  put(text.data(), text.size());
}

/// `n` in decimal, with at least `places` digits (leading zeros).
void put_unsigned(uint32_t n, int places = 1);

void put_int(int32_t n);

/// |value| * 10^6 rounded to the nearest whole number (ties to even, as "%f" rounds), printed
/// with its decimal point `places` (6 or 8) digits from the right, trailing zeros and a bare
/// point dropped, after a minus sign when `value` is negative (-0 included). For magnitudes
/// below 2^17; "NaN" for the rest.
void put_decimal(float value, int places);

/// A multiple of 1/16 (a temperature), exactly and in the shortest form: "25.0625", "-0.5",
/// "85", "-0".
inline void put_sixteenths(float value) {
  put_decimal(value, 6);
}

/// `percent` / 100, from the text "%f" gives for it (six decimals, correctly rounded, ties
/// to even, as glibc does): 54.762741 gives "0.54762741". For magnitudes below 2^17 (the
/// reader's humidities stay within about -31 and 12,900); "NaN" for the rest.
inline void put_percent_as_ratio(float percent) {
  put_decimal(percent, 8);
}

/// A clock reading, `seconds` and `nanoseconds` (0 to 999,999,999) after the epoch as a
/// timespec holds them, as seconds with six decimals: "-59.790000" for 60.21 s before it. The
/// digits past the sixth are dropped.
void put_seconds(int64_t seconds, long nanoseconds);

/// Whether `value` is a label value as it stands: none of the characters that the exposition
/// format escapes in one (backslash, double quote, line end). The document's label values are
/// numbers and names of its own, checked with this when the program is compiled.
constexpr bool is_plain_label_value(std::string_view value) {
  return value.find_first_of("\\\"\n") == std::string_view::npos;
}
