/*
 * Converts object identifiers between dotted text and a fixed array, and orders them. The length
 * field bounds each loop, and both ways of adding a sub-identifier check it against kMaxSubids
 * first.
 */
#include "oid.h"

// After a false return, oid may hold the part parsed so far.
bool parse_oid(const char* text, size_t size, Oid* oid) {
  oid->length = 0;
  size_t i = 0;
  if (i < size && text[i] == '.')
    ++i;
  if (i == size)
    return false;
  while (i < size) {
    if (oid->length == kMaxSubids)
      return false;
    uint64_t value = 0;
    size_t digits = 0;
    while (i < size && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<uint64_t>(text[i] - '0');
      // Checked after each digit, so the 64-bit value cannot wrap however long the digits run.
      if (value > UINT32_MAX)
        return false;
      ++i;
      ++digits;
    }
    if (digits == 0)
      return false;
    oid->subids[oid->length++] = static_cast<uint32_t>(value);
    if (i < size) {
      if (text[i] != '.' || i + 1 == size)
        return false;
      ++i;
    }
  }
  return true;
}

int compare_oid(const Oid& a, const Oid& b) {
  const int common = a.length < b.length ? a.length : b.length;
  for (int i = 0; i < common; ++i) {
    if (a.subids[i] != b.subids[i])
      return a.subids[i] < b.subids[i] ? -1 : 1;
  }
  // The common part is equal here, so the shorter one comes first: .1.2 before .1.2.0.
  return a.length - b.length;
}

bool oid_starts_with(const Oid& oid, const Oid& prefix) {
  if (prefix.length > oid.length)
    return false;
  for (int i = 0; i < prefix.length; ++i) {
    if (oid.subids[i] != prefix.subids[i])
      return false;
  }
  return true;
}

bool oid_append(Oid* oid, uint32_t subid) {
  if (oid->length == kMaxSubids)
    return false;
  oid->subids[oid->length++] = subid;
  return true;
}

size_t print_oid(const Oid& oid, char* out) {
  size_t n = 0;
  for (int i = 0; i < oid.length; ++i) {
    out[n++] = '.';
    char digits[10];
    int count = 0;
    uint32_t value = oid.subids[i];
    // The digits come out last first and are then reversed; the do loop gives 0 its one digit.
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) out[n++] = digits[--count];
  }
  return n;
}
