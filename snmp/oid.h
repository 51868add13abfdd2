// Object identifiers as the agent's pass_persist protocol writes them: ".1.3.6.1.4.1.32473.1",
// parsed into and printed from a fixed array of sub-identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

/// Most sub-identifiers of an object identifier (SNMP's own limit).
inline constexpr int kMaxSubids = 128;

struct Oid {
  int length;
  uint32_t subids[kMaxSubids];
};

/// Parses `size` bytes of `text`: sub-identifiers in decimal, each after a dot (the leading
/// dot may be left out), each below 2^32. False for anything else: an empty text, two dots in
/// a row, a trailing dot, a sign, a space, more than kMaxSubids sub-identifiers.
bool parse_oid(const char* text, size_t size, Oid* oid);

/// <0, 0 or >0 as `a` comes before, is or comes after `b` in the order of GETNEXT
/// (sub-identifier by sub-identifier, a prefix first).
int compare_oid(const Oid& a, const Oid& b);

/// Whether `prefix` is `oid` or begins it.
bool oid_starts_with(const Oid& oid, const Oid& prefix);

/// Appends `subid` to `oid`; false when it is full.
bool oid_append(Oid* oid, uint32_t subid);

/// Most bytes that print_oid writes, the line end excluded.
inline constexpr size_t kMaxOidText = kMaxSubids * 11;

/// Writes `oid` as ".1.3.6..." to `out` (room for kMaxOidText bytes); returns the bytes written.
size_t print_oid(const Oid& oid, char* out);
