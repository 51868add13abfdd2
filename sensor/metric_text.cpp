// The document's text pieces, by integer arithmetic on the values' bits.
#include "metric_text.h"

#include <bit>

namespace {

void append_char(Text& text, char c) {
  if (text.size < text.capacity)
    text.data[text.size++] = c;
  else
    text.full = true;
}

void append_unsigned(Text& text, uint64_t n) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) append_char(text, digits[--count]);
}

// `fraction` of `places` decimal places after a point, without its trailing zeros (nothing
// at all for 0).
void append_fraction(Text& text, uint64_t fraction, int places) {
  if (fraction == 0)
    return;
  char digits[20];
  for (int i = places - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  while (digits[places - 1] == '0') --places;
  append_char(text, '.');
  for (int i = 0; i < places; ++i) append_char(text, digits[i]);
}

uint32_t bits_of(float value) {
  return std::bit_cast<uint32_t>(value);
}

}  // namespace

void append(Text& text, const char* s) {
  while (*s != '\0') append_char(text, *s++);
}

void append_label_value(Text& text, const char* value) {
  for (; *value != '\0'; ++value) {
    if (*value == '\\' || *value == '"') {
      append_char(text, '\\');
      append_char(text, *value);
    } else if (*value == '\n') {
      append(text, "\\n");
    } else {
      append_char(text, *value);
    }
  }
}

void append_int(Text& text, int64_t n) {
  if (n < 0)
    append_char(text, '-');
  append_unsigned(text, n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
}

void append_sixteenths(Text& text, float value) {
  uint32_t bits = bits_of(value);
  if (bits >> 31 != 0) {
    append_char(text, '-');
    value = -value;
  }
  // Exact: the value is a whole number of sixteenths well inside a float's 24 bits.
  uint32_t sixteenths = static_cast<uint32_t>(value * 16.0f);
  append_unsigned(text, sixteenths >> 4);
  append_fraction(text, (sixteenths & 0xF) * 625u, 4);
}

void append_percent_as_ratio(Text& text, float percent) {
  uint32_t bits = bits_of(percent);
  int exponent = static_cast<int>(bits >> 23 & 0xFF);
  uint64_t mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF) {
    append(text, mantissa != 0 ? "NaN" : bits >> 31 != 0 ? "-Inf" : "+Inf");
    return;
  }
  // |percent| = mantissa * 2^shift exactly.
  int shift = exponent == 0 ? -149 : exponent - 150;
  if (exponent != 0)
    mantissa |= 0x800000;
  // The six decimals of "%f" as a whole number: |percent| * 10^6 rounded to the nearest,
  // ties to even. mantissa * 10^6 < 2^44.
  uint64_t scaled = mantissa * 1000000u;
  uint64_t micros = 0;
  if (shift >= 0) {
    micros = scaled << shift;
  } else if (-shift <= 44) {
    int drop = -shift;
    micros = scaled >> drop;
    uint64_t rest = scaled & ((uint64_t{1} << drop) - 1);
    uint64_t half = uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (micros & 1) != 0))
      ++micros;
  }
  // "%f" keeps the sign of a negative value that rounds to zero ("-0.000000").
  if (bits >> 31 != 0)
    append_char(text, '-');
  // Percent with six decimals is the ratio with eight.
  append_unsigned(text, micros / 100000000u);
  append_fraction(text, micros % 100000000u, 8);
}

void append_seconds(Text& text, int64_t seconds, long nanoseconds) {
  append_int(text, seconds);
  append_char(text, '.');
  int64_t micros = nanoseconds / 1000;
  for (int64_t place = 100000; place > 0; place /= 10)
    append_char(text, static_cast<char>('0' + micros / place % 10));
}
