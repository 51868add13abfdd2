// Object identifiers as the pass_persist requests give them.
#include "oid.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// print_oid writes no NUL, so the string is built from the returned length.
std::string text_of(const Oid& oid) {
  char out[kMaxOidText];
  return std::string(out, print_oid(oid, out));
}

TEST(ParseOid, TakesIdentifiersWithOrWithoutTheLeadingDot) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {{".1.3.6.1.4.1.32473.1", ".1.3.6.1.4.1.32473.1"},
               {"1.3.6", ".1.3.6"},
               {".0", ".0"},
               {".4294967295.0", ".4294967295.0"}};
  for (const auto& c : cases) {
    Oid oid;
    ASSERT_TRUE(parse_oid(c.text, strlen(c.text), &oid)) << c.text;
    EXPECT_EQ(text_of(oid), c.printed);
  }
}

TEST(ParseOid, RefusesWhatIsNoIdentifier) {
  // The number here is 2^32, one past the largest sub-identifier; the last case shows that
  // parse_oid itself does not drop a carriage return, which session_line does before calling it.
  const char* cases[] = {"",     ".",    "..1",   "1..2",  "1.2.",       " 1.2",
                         "1.2 ", "-1.2", "1.a.3", ".1.+2", "4294967296", "1.3.6.1\r"};
  for (const char* text : cases) {
    Oid oid;
    EXPECT_FALSE(parse_oid(text, strlen(text), &oid)) << '"' << text << '"';
  }
}

TEST(ParseOid, TakesAtMostTheLongestIdentifier) {
  std::string longest;
  // Each part takes 11 bytes, a dot and ten digits, so 128 of them fill kMaxOidText exactly: 1408
  // bytes.
  for (int i = 0; i < kMaxSubids; ++i) longest += ".4294967295";
  Oid oid;
  ASSERT_TRUE(parse_oid(longest.data(), longest.size(), &oid));
  EXPECT_EQ(oid.length, kMaxSubids);
  EXPECT_EQ(text_of(oid), longest);
  EXPECT_EQ(longest.size(), kMaxOidText);
  // A 129th sub-identifier is refused although it is valid in itself.
  const std::string longer = longest + ".1";
  EXPECT_FALSE(parse_oid(longer.data(), longer.size(), &oid));
}

TEST(CompareOid, OrdersAsGetNextWalks) {
  // .1.10 stands after .1.2.0 because sub-identifiers compare as numbers; as text, "10" would come
  // before "2".
  const char* ordered[] = {".1", ".1.0", ".1.2", ".1.2.0", ".1.10", ".2"};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    Oid a, b;
    ASSERT_TRUE(parse_oid(ordered[i], strlen(ordered[i]), &a));
    ASSERT_TRUE(parse_oid(ordered[i + 1], strlen(ordered[i + 1]), &b));
    EXPECT_LT(compare_oid(a, b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_oid(b, a), 0);
    EXPECT_EQ(compare_oid(a, a), 0);
  }
}

}  // namespace
