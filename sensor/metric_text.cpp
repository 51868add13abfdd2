// The document's text pieces, by integer arithmetic on the values' bits: 32-bit arithmetic,
// and 64-bit only in products of 32-bit factors and shifts by constants, so that a 32-bit
// board needs none of the compiler's runtime routines (it has no libgcc_s).
#include "metric_text.h"

#include <bit>
#include <cstring>

namespace {

// Drops the trailing zeros of a number that ends in a fraction, and its point if nothing is
// left after it.
void trim_fraction(Text& text) {
  while (text.size > 0 && text.data[text.size - 1] == '0') --text.size;
  if (text.size > 0 && text.data[text.size - 1] == '.')
    --text.size;
}

bool is_negative(float value) {
  return std::bit_cast<uint32_t>(value) >> 31 != 0;
}

}  // namespace

void append(Text& text, std::string_view s) {
  size_t length = s.size();
  if (length > text.capacity - text.size) {
    length = text.capacity - text.size;
    text.full = true;
  }
  memcpy(text.data + text.size, s.data(), length);
  text.size += length;
}

void append_unsigned(Text& text, uint32_t n, int places) {
  char digits[10];
  int count = 0;
  for (; n != 0 || count < places; n /= 10) digits[9 - count++] = static_cast<char>('0' + n % 10);
  append(text, std::string_view(digits + 10 - count, static_cast<size_t>(count)));
}

void append_label_value(Text& text, std::string_view value) {
  for (char c : value) {
    if (c == '\\' || c == '"' || c == '\n')
      append(text, "\\");
    append(text, c == '\n' ? std::string_view("n") : std::string_view(&c, 1));
  }
}

void append_int(Text& text, int32_t n) {
  if (n < 0)
    append(text, "-");
  append_unsigned(text, n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n));
}

void append_sixteenths(Text& text, float value) {
  bool negative = is_negative(value);
  if (negative)
    append(text, "-");
  // Exact: the value is a whole number of sixteenths well inside a float's 24 bits.
  uint32_t sixteenths = static_cast<uint32_t>((negative ? -value : value) * 16.0f);
  append_unsigned(text, sixteenths >> 4);
  append(text, ".");
  append_unsigned(text, (sixteenths & 0xF) * 625u, 4);
  trim_fraction(text);
}

void append_percent_as_ratio(Text& text, float percent) {
  uint32_t bits = std::bit_cast<uint32_t>(percent);
  int exponent = static_cast<int>(bits >> 23 & 0xFF);
  if (exponent >= 127 + 19) {
    append(text, "NaN");  // 2^19 and more, infinities and NaN: no humidity the reader makes
    return;
  }
  // "%f" shows |percent| * 10^6 rounded to the nearest whole number, ties to even: `whole`
  // percent and `micros` millionths. Below 2^-21 that is 0.
  uint32_t whole = 0;
  uint32_t micros = 0;
  if (exponent >= 127 - 21) {
    // |percent| = fixed / 2^44 exactly, for |percent| in [2^-21, 2^19).
    uint64_t fixed = (bits & 0x7FFFFF) | 0x800000;
    for (int shift = 150 - exponent; shift < 44; ++shift) fixed <<= 1;
    whole = static_cast<uint32_t>(fixed >> 44);
    uint64_t fraction = fixed & ((uint64_t{1} << 44) - 1);
    // fraction * 10^6 < 2^64, in two products of 32-bit factors.
    uint64_t scaled = (uint64_t{static_cast<uint32_t>(fraction >> 22)} * 1000000u << 22) +
                      uint64_t{static_cast<uint32_t>(fraction & 0x3FFFFF)} * 1000000u;
    micros = static_cast<uint32_t>(scaled >> 44);
    uint64_t rest = scaled & ((uint64_t{1} << 44) - 1);
    const uint64_t half = uint64_t{1} << 43;
    if (rest > half || (rest == half && (micros & 1) != 0))
      ++micros;
    if (micros == 1000000) {
      ++whole;
      micros = 0;
    }
  }
  // "%f" keeps the sign of a negative value that rounds to zero ("-0.000000"). Percent with
  // six decimals is the ratio with eight.
  if (is_negative(percent))
    append(text, "-");
  append_unsigned(text, whole / 100);
  append(text, ".");
  append_unsigned(text, whole % 100, 2);
  append_unsigned(text, micros, 6);
  trim_fraction(text);
}

void append_seconds(Text& text, uint32_t seconds, long nanoseconds) {
  append_unsigned(text, seconds);
  append(text, ".");
  append_unsigned(text, static_cast<uint32_t>(nanoseconds / 1000), 6);
}
