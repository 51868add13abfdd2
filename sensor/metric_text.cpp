// The document's text pieces, by integer arithmetic on the values' bits: 32-bit arithmetic,
// and 64-bit only in products of 32-bit factors, additions and shifts, so that a 32-bit board
// needs none of the compiler's runtime routines (it has no libgcc_s).
#include "metric_text.h"

#include <bit>
#include <cstring>

char* text_end;

void put(const char* text, size_t size) {
  memcpy(text_end, text, size);
  text_end += size;
}

void put_unsigned(uint32_t n, int places) {
  char digits[10];
  int count = 0;
  for (; n != 0 || count < places; n /= 10) digits[9 - count++] = static_cast<char>('0' + n % 10);
  put(digits + 10 - count, static_cast<size_t>(count));
}

void put_int(int32_t n) {
  uint32_t magnitude = static_cast<uint32_t>(n);
  if (n < 0) {
    put("-");
    magnitude = 0u - magnitude;
  }
  put_unsigned(magnitude);
}

void put_decimal(float value, int places) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  int exponent = static_cast<int>(bits >> 23 & 0xFF);
  if (exponent >= 127 + 17) {
    put("NaN");  // 2^17 and more, infinities and NaN: no value the reader makes
    return;
  }
  if (bits >> 31 != 0)
    put("-");
  // |value| = mantissa * 2^(exponent - 150), so |value| * 10^6 = mantissa * 5^6 shifted right
  // by 144 - exponent, at least 1 here. A shift of 40 or more leaves less than 1/4: zeros and
  // subnormals (whose mantissa this leaves out) come to 0 that way too.
  uint64_t scaled = 0;
  int shift = 144 - exponent;
  if (shift < 40) {
    uint64_t product = uint64_t{(bits & 0x7FFFFF) | 0x800000} * 15625u;
    // Rounded to the nearest, a tie to the even neighbour.
    scaled = (product + (uint64_t{1} << (shift - 1)) - 1 + (product >> shift & 1)) >> shift;
  }
  // scaled < 2^17 * 10^6 < 2^37, so scaled / 10^places = (scaled / 2^places) / 5^places in 32
  // bits, and the remainder (below 10^8) in 32 bits too.
  uint32_t five_to_places = places == 6 ? 15625u : 390625u;
  uint32_t whole = static_cast<uint32_t>(scaled >> places) / five_to_places;
  put_unsigned(whole);
  put(".");
  put_unsigned(static_cast<uint32_t>(scaled) - whole * (five_to_places << places), places);
  while (text_end[-1] == '0') --text_end;
  if (text_end[-1] == '.')
    --text_end;
}

void put_seconds(uint32_t seconds, long nanoseconds) {
  put_unsigned(seconds);
  put(".");
  put_unsigned(static_cast<uint32_t>(nanoseconds / 1000), 6);
}
