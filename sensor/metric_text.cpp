// The document's text pieces, by integer arithmetic on the values' bits: 32-bit arithmetic,
// and 64-bit only in products of 32-bit factors, additions and shifts, so that a 32-bit board
// needs none of the compiler's runtime routines (it has no libgcc_s).
#include "metric_text.h"

#include <bit>
#include <cstring>

void put(Text& text, const char* piece, size_t size) {
  memcpy(text.next, piece, size);
  text.next += size;
}

void put_unsigned(Text& text, uint32_t n, int places) {
  char digits[10];
  int count = 0;
  for (; n != 0 || count < places; n /= 10) digits[9 - count++] = static_cast<char>('0' + n % 10);
  put(text, digits + 10 - count, static_cast<size_t>(count));
}

void put_int(Text& text, int32_t n) {
  uint32_t magnitude = static_cast<uint32_t>(n);
  if (n < 0) {
    put(text, "-");
    magnitude = 0u - magnitude;
  }
  put_unsigned(text, magnitude);
}

void put_decimal(Text& text, float value, int places) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  int exponent = static_cast<int>(bits >> 23 & 0xFF);
  if (exponent >= 127 + 17) {
    put(text, "NaN");  // 2^17 and more, infinities and NaN: no value the reader makes
    return;
  }
  if (bits >> 31 != 0)
    put(text, "-");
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
  put_unsigned(text, whole);
  put(text, ".");
  put_unsigned(text, static_cast<uint32_t>(scaled) - whole * (five_to_places << places), places);
  // Trailing zeros and a bare point dropped, on a copy of the cursor that stays in a register.
  char* end = text.next;
  while (end[-1] == '0') --end;
  if (end[-1] == '.')
    --end;
  text.next = end;
}

namespace {

// `n` in decimal. Each digit is the remainder of a long division of n by 10, done on its four
// 16-bit pieces, so that every step fits in 32 bits.
void put_wide(Text& text, uint64_t n) {
  uint32_t pieces[4] = {static_cast<uint32_t>(n >> 48), static_cast<uint32_t>(n >> 32) & 0xFFFF,
                        static_cast<uint32_t>(n >> 16) & 0xFFFF, static_cast<uint32_t>(n) & 0xFFFF};
  char digits[20];
  int count = 0;
  do {
    uint32_t rest = 0;
    for (uint32_t& piece : pieces) {
      uint32_t dividend = rest << 16 | piece;
      piece = dividend / 10;
      rest = dividend % 10;
    }
    digits[19 - count++] = static_cast<char>('0' + rest);
  } while ((pieces[0] | pieces[1] | pieces[2] | pieces[3]) != 0);
  put(text, digits + 20 - count, static_cast<size_t>(count));
}

}  // namespace

void put_seconds(Text& text, int64_t seconds, long nanoseconds) {
  // Before the epoch the reading is seconds + nanoseconds, both counted forward: -61 s and
  // 210,000,000 ns are 60.79 s before it.
  uint64_t whole = static_cast<uint64_t>(seconds);
  uint32_t fraction = static_cast<uint32_t>(nanoseconds);
  if (seconds < 0) {
    put(text, "-");
    whole = 0u - whole;
    if (fraction != 0) {
      --whole;
      fraction = 1000000000u - fraction;
    }
  }
  put_wide(text, whole);
  put(text, ".");
  put_unsigned(text, fraction / 1000, 6);
}
