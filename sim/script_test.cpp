// Reply script parser: good lines and what they become, bad lines and where they are reported.
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>

namespace sensorsim {

// Shown by GoogleTest when a comparison fails.
void PrintTo(const Step& step, std::ostream* os) {
  // Indexed by the numeric value of Step::Kind, so the names must stand in the order of the enum.
  // A kind added there needs its name at the same place here, or the lookup prints the wrong name
  // or reads past the end.
  static const char* const names[] = {"bytes", "burst", "pause", "rate", "silent"};
  *os << names[static_cast<int>(step.kind)] << "@" << step.line << "{";
  // Going through unsigned char keeps bytes from 0x80 up short: 0xff prints as ff, where a signed
  // char would be widened to ffffffff. The hex mode sticks to the stream, hence the std::dec
  // before the numbers that follow.
  for (unsigned char c : step.bytes) *os << std::hex << static_cast<int>(c) << " ";
  *os << std::dec << "s=" << step.seconds << " baud=" << step.baud << "}";
}

namespace {

using Kind = Step::Kind;

// These builders fill the fields of Step by position: kind, bytes, seconds, baud, line. Step's
// equality compares all five, so the unused ones must hold their defaults and the line must be
// right too; 1 suits a script of one line.
Step bytes(const std::string& data, int line = 1) {
  return {Kind::kBytes, data, 0.0, 0, line};
}
Step burst(const std::string& data, int line = 1) {
  return {Kind::kBurst, data, 0.0, 0, line};
}
Step pause(double seconds, int line = 1) {
  return {Kind::kPause, "", seconds, 0, line};
}
Step rate(long baud, int line = 1) {
  return {Kind::kRate, "", 0.0, baud, line};
}
Step silent(int line = 1) {
  return {Kind::kSilent, "", 0.0, 0, line};
}

// The text ends at its first NUL, being a plain C string, so a script with a raw NUL byte cannot
// be a case here. Empty steps mean that the script is accepted and does nothing.
struct GoodCase {
  const char* text;
  std::vector<Step> steps;
};

class GoodScript : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodScript, Parses) {
  std::vector<Step> steps;
  ParseError error;
  // A failed parse leaves the steps undefined, so the test must stop here rather than go on to
  // compare them.
  ASSERT_TRUE(parse_script(GetParam().text, steps, error))
      << "line " << error.line << ": " << error.message;
  EXPECT_EQ(steps, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GoodScript,
    testing::Values(
        GoodCase{"01 02 \"TH\" 00", {bytes({'\x01', '\x02', 'T', 'H', '\x00'})}},
        GoodCase{"01 ff 9B Aa", {bytes("\x01\xff\x9b\xaa")}},
        GoodCase{"0x01 0XfE", {bytes("\x01\xfe")}}, GoodCase{"\t 7f\t80  ", {bytes("\x7f\x80")}},
        GoodCase{"\"a b\" \"#x\"", {bytes("a b#x")}},
        GoodCase{R"("\"\\" "\x00\xFF\x4a")", {bytes(std::string("\"\\\0\xff\x4a", 5))}},
        GoodCase{"52 # the request byte\n# a whole comment\n\n   \n53#tight",
                 {bytes("R"), bytes("S", 5)}},
        GoodCase{"\"\"", {}}, GoodCase{"\"\" 41", {bytes("A")}},
        GoodCase{"01\r\n02\r\n", {bytes("\x01"), bytes("\x02", 2)}},
        GoodCase{"pause 1.5\npause 0.2\npause 2\npause .25\npause 3.",
                 {pause(1.5), pause(0.2, 2), pause(2, 3), pause(0.25, 4), pause(3, 5)}},
        GoodCase{"pause 0", {pause(0)}},
        GoodCase{"burst 01 \"TH\" 0x00", {burst({'\x01', 'T', 'H', '\x00'})}},
        GoodCase{"rate 9600\nrate 0 # unpaced", {rate(9600), rate(0, 2)}},
        GoodCase{"silent # and nothing more", {silent()}},
        GoodCase{"41\npause 1\nburst 42 43\nrate 300\nsilent\n44",
                 {bytes("A"), pause(1, 2), burst("BC", 3), rate(300, 4), silent(5), bytes("D", 6)}},
        GoodCase{"", {}}));

struct BadCase {
  const char* text;
  int line;
  const char* message;  // a part of the message
};

class BadScript : public testing::TestWithParam<BadCase> {};

// The line must match exactly, but the message only has to contain the given part, so the wording
// around it can change without touching the cases.
TEST_P(BadScript, IsRefusedAtItsLine) {
  std::vector<Step> steps;
  ParseError error;
  ASSERT_FALSE(parse_script(GetParam().text, steps, error));
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

// Directives count only at the start of a line: in "01 02 pause 1" the word is read as a byte and
// refused as one. In the case "TH\" the backslash makes the last quote part of the string, which
// therefore never closes.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadScript,
    testing::Values(
        BadCase{"01 zz", 1, "bad byte 'zz'"}, BadCase{"01\n1", 2, "bad byte '1'"},
        BadCase{"# fine\n\n0x1", 3, "bad byte '0x1'"}, BadCase{"123", 1, "bad byte '123'"},
        BadCase{"01 02 pause 1", 1, "bad byte 'pause'"}, BadCase{"0x", 1, "bad byte '0x'"},
        BadCase{"g0", 1, "bad byte 'g0'"}, BadCase{"41\n\"TH", 2, "unterminated quoted string"},
        BadCase{"\"TH\\\"", 1, "unterminated quoted string"},
        BadCase{"\"T\\", 1, "unterminated quoted string"},
        BadCase{"\"\\q\"", 1, "bad escape '\\q'"}, BadCase{"\"\\x4g\"", 1, "bad escape '\\x4g'"},
        BadCase{"\"TH\"00", 1, "white space expected"},
        BadCase{"00\"TH\"", 1, "white space expected"},
        BadCase{"wait 1", 1, "unknown directive 'wait'"},
        BadCase{"01\nPause 1", 2, "unknown directive 'Pause'"},
        BadCase{"pause", 1, "pause takes one number"},
        BadCase{"pause 1 2", 1, "pause takes one number"}, BadCase{"pause -1", 1, "negative"},
        BadCase{"pause -0.5", 1, "negative"}, BadCase{"pause x", 1, "bad number"},
        BadCase{"pause 1.2.3", 1, "bad number"}, BadCase{"pause .", 1, "bad number"},
        BadCase{"pause 1e3", 1, "bad number"}, BadCase{"pause \"1\"", 1, "pause takes one number"},
        BadCase{"rate", 1, "rate takes one baud number"}, BadCase{"rate -9600", 1, "negative"},
        BadCase{"rate 96.5", 1, "bad baud number"},
        BadCase{"rate 99999999999999999999999", 1, "too large"},
        BadCase{"burst", 1, "burst needs at least one byte"},
        BadCase{"burst \"\"", 1, "burst needs at least one byte"},
        BadCase{"burst 01 xy", 1, "bad byte 'xy'"},
        BadCase{"silent 1", 1, "silent takes no arguments"}));

// A message shows the bytes of the script as they are: none outside printable ASCII as itself,
// so that a NUL byte cannot cut the message short, nor an invisible one hide in it.
TEST(BadScript, ShowsBytesOutsidePrintableAsciiByTheirValue) {
  // The texts are std::string so that the length 6 can carry the NUL inside "01 z\0z". The second
  // literal is split in two because a hex escape takes every hex digit after it: joined, \xbf01
  // would be a single escape.
  const struct {
    std::string text;
    std::string message;
  } kCases[] = {
      {std::string("01 z\0z", 6), "bad byte 'z\\x00z'"},
      {"\xef\xbb\xbf"
       "01 02",
       "bad byte '\\xef\\xbb\\xbf01'"},
      {"\"T\x7f\"x", "white space expected after \"T\\x7f\""},
  };
  for (const auto& c : kCases) {
    std::vector<Step> steps;
    ParseError error;
    ASSERT_FALSE(parse_script(c.text, steps, error));
    // Finding the text at position 0 makes this a prefix check: the message must begin with it,
    // while the hint after it stays free.
    EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << error.message;
  }
  std::string bytes, message;
  EXPECT_FALSE(parse_bytes(std::string("01 \x01", 4), bytes, message));
  EXPECT_EQ(message.rfind("bad byte '\\x01'", 0), 0u) << message;
}

TEST(PendingBytes, UseTheByteSyntaxOfOneLine) {
  std::string data, error;
  ASSERT_TRUE(parse_bytes("01 02 \"TH\" 00 # comment", data, error)) << error;
  EXPECT_EQ(data, std::string("\x01\x02TH\x00", 5));
  // The string still holds the five bytes of the call before, so the empty result also shows that
  // a parse replaces the old content instead of adding to it.
  ASSERT_TRUE(parse_bytes("", data, error));
  EXPECT_EQ(data, "");
  EXPECT_FALSE(parse_bytes("01 2", data, error));
  EXPECT_NE(error.find("bad byte '2'"), std::string::npos) << error;
  // Only the byte syntax is shared with scripts: a directive is refused, and so is a second line,
  // even if both lines would be good bytes.
  EXPECT_FALSE(parse_bytes("pause 1", data, error));
  EXPECT_FALSE(parse_bytes("01\n02", data, error));
}

// Ten bytes take all eight of the first output, low byte first (af cd ... e2), and the two lowest
// of the second (f4 65). The step's line is 0, as it comes from no script.
TEST(GarbageScript, IsOneBytesStepOfSplitMix64Output) {
  // SplitMix64 from seed 0 starts with 0xe220a8397b1dcdaf and 0x6e789e6aa1b965f4.
  EXPECT_EQ(garbage_script(10, 0),
            (std::vector<Step>{bytes("\xaf\xcd\x1d\x7b\x39\xa8\x20\xe2\xf4\x65", 0)}));
  // A count of 0 gives no step at all rather than an empty one, so taking element 0, as below,
  // needs a count above 0.
  EXPECT_EQ(garbage_script(0, 5), std::vector<Step>{});
  // The same seed gives the same bytes (and a longer reply begins with the shorter one);
  // another seed gives others.
  const std::string a = garbage_script(1000, 42)[0].bytes;
  EXPECT_EQ(a.size(), 1000u);
  EXPECT_EQ(garbage_script(1000, 42)[0].bytes, a);
  // 333 is no multiple of eight: it takes 41 whole outputs (328 bytes) and five bytes of the next,
  // so a reply cut inside an output is covered too.
  EXPECT_EQ(garbage_script(333, 42)[0].bytes, a.substr(0, 333));
  EXPECT_NE(garbage_script(1000, 43)[0].bytes, a);
  // Every byte value turns up in a long reply: nothing is filtered out.
  const std::string b = garbage_script(1 << 16, 7)[0].bytes;
  bool seen[256] = {};
  // The unsigned loop variable keeps the index within 0 to 255. With 65536 bytes each value is
  // expected about 256 times, so a missing one points to a filter, not to chance.
  for (unsigned char c : b) seen[c] = true;
  EXPECT_EQ(std::count(std::begin(seen), std::end(seen), true), 256);
}

}  // namespace
}  // namespace sensorsim
