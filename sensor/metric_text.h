// Text of the metrics document: pieces put one after another at the cursor of a text of known
// size, and the document's numbers printed by integer arithmetic, so that one reading gives one
// text on every C library. All of it is async-signal-safe (of the C library it calls only memcpy),
// so the watchdog's handler may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// A text made in storage of a known size: `next` is where the next piece goes, and each put
/// moves it past its piece. A put does not look at `end`: its caller first asks text_room()
/// for room for what it is about to put.
struct Text {
  char* next;
  char* end;
  bool full;  ///< room was once refused: the text lacks a piece, and takes no more
};

inline void text_start(Text& text, char* storage, size_t size) {
  text = {storage, storage + size, false};
}

/// Whether `size` more bytes fit. From the first time they might not, the text is full and
/// every later ask is refused, so that a text with a piece left out is never taken for whole.
inline bool text_room(Text& text, size_t size) {
  if (static_cast<size_t>(text.end - text.next) < size)
    text.full = true;
  return !text.full;
}

void put(Text& text, const char* piece, size_t size);

inline void put(Text& text, std::string_view piece) {
  put(text, piece.data(), piece.size());
}

/// `n` in decimal, with at least `places` digits (leading zeros).
void put_unsigned(Text& text, uint32_t n, int places = 1);

void put_int(Text& text, int32_t n);

/// |value| * 10^6 rounded to the nearest whole number (ties to even, as "%f" rounds), printed
/// with its decimal point `places` (6 or 8) digits from the right, trailing zeros and a bare
/// point dropped, after a minus sign when `value` is negative (-0 included). For magnitudes
/// below 2^17; "NaN" for the rest.
void put_decimal(Text& text, float value, int places);

/// A multiple of 1/16 (a temperature), exactly and in the shortest form: "25.0625", "-0.5",
/// "85", "-0".
inline void put_sixteenths(Text& text, float value) {
  put_decimal(text, value, 6);
}

/// `percent` / 100, from the text "%f" gives for it (six decimals, correctly rounded, ties
/// to even, as glibc does): 54.762741 gives "0.54762741". For magnitudes below 2^17 (the
/// reader's humidities stay within about -31 and 12,900); "NaN" for the rest.
inline void put_percent_as_ratio(Text& text, float percent) {
  put_decimal(text, percent, 8);
}

/// A clock reading, `seconds` and `nanoseconds` (0 to 999,999,999) after the epoch as a
/// timespec holds them, as seconds with six decimals: "-59.790000" for 60.21 s before it. The
/// digits past the sixth are dropped.
void put_seconds(Text& text, int64_t seconds, long nanoseconds);

/// Whether `value` is a label value as it stands: none of the characters that the exposition
/// format escapes in one (backslash, double quote, line end). The document's label values are
/// numbers and names of its own, checked with this when the program is compiled.
constexpr bool is_plain_label_value(std::string_view value) {
  return value.find_first_of("\\\"\n") == std::string_view::npos;
}
