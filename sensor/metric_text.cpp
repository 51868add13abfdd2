// The document's text pieces, by integer arithmetic on the values' bits: 32-bit arithmetic,
// and 64-bit only in products of 32-bit factors and shifts by constants, so that a 32-bit
// board needs none of the compiler's runtime routines (it has no libgcc_s).
#include "metric_text.h"

#include <bit>
#include <cstdarg>
#include <cstring>

namespace {

inline void append_char(Text& text, char c) {
  if (text.size < text.capacity)
    text.data[text.size++] = c;
  else
    text.full = true;
}

void append_unsigned(Text& text, uint32_t n, int places) {
  char digits[10];
  int count = 0;
  for (; n != 0 || count < places; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
  while (count > 0) append_char(text, digits[--count]);
}

// Drops the trailing zeros of a number that ends in a fraction, and its point if nothing is
// left after it.
void trim_fraction(Text& text) {
  while (text.size > 0 && text.data[text.size - 1] == '0') --text.size;
  if (text.size > 0 && text.data[text.size - 1] == '.')
    --text.size;
}

const char* sign_of(float value) {
  return std::bit_cast<uint32_t>(value) >> 31 != 0 ? "-" : "";
}

}  // namespace

void put(Text& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      append_char(text, *f);
      continue;
    }
    int places = 1;
    if (f[1] == '0') {
      places = f[2] - '0';
      f += 2;
    }
    char conversion = *++f;
    if (conversion == 's') {
      append(text, va_arg(args, const char*));
    } else if (conversion == 'q') {
      append_label_value(text, va_arg(args, const char*));
    } else {
      // 'd' or 'u'
      unsigned n = va_arg(args, unsigned);
      if (conversion == 'd' && static_cast<int>(n) < 0) {
        append_char(text, '-');
        n = 0u - n;
      }
      append_unsigned(text, n, places);
    }
  }
  va_end(args);
}

void append(Text& text, const char* s) {
  size_t length = strlen(s);
  if (length > text.capacity - text.size) {
    length = text.capacity - text.size;
    text.full = true;
  }
  memcpy(text.data + text.size, s, length);
  text.size += length;
}

void append_label_value(Text& text, const char* value) {
  for (; *value != '\0'; ++value) {
    if (*value == '\\' || *value == '"' || *value == '\n')
      append_char(text, '\\');
    append_char(text, *value == '\n' ? 'n' : *value);
  }
}

void append_int(Text& text, int32_t n) {
  put(text, "%d", n);
}

void append_sixteenths(Text& text, float value) {
  const char* sign = sign_of(value);
  // Exact: the value is a whole number of sixteenths well inside a float's 24 bits.
  uint32_t sixteenths = static_cast<uint32_t>((*sign != '\0' ? -value : value) * 16.0f);
  put(text, "%s%u.%04u", sign, sixteenths >> 4, (sixteenths & 0xF) * 625u);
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
  put(text, "%s%u.%02u%06u", sign_of(percent), whole / 100, whole % 100, micros);
  trim_fraction(text);
}

void append_seconds(Text& text, uint32_t seconds, long nanoseconds) {
  put(text, "%u.%06u", seconds, static_cast<unsigned>(nanoseconds / 1000));
}
