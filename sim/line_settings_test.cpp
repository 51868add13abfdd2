// The report's line settings: speed numbers and flag names, in their fixed order.
#include "line_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sensorsim {
namespace {

// A termios on the stack starts with indeterminate contents; clearing it lets each test set just
// the fields it is about and expect "0" for the others.
termios zeroed() {
  termios t;
  std::memset(&t, 0, sizeof t);
  return t;
}

TEST(LineSettings, TheReadersSettings) {
  termios t = zeroed();
  t.c_cflag = CS8 | CREAD | HUPCL | CLOCAL;
  t.c_oflag = OPOST | OCRNL | OFILL;
  t.c_iflag = IGNPAR;
  t.c_cc[VMIN] = 9;
  t.c_cc[VTIME] = 10;
  // The speeds come after the flag words: Linux keeps speed bits inside c_cflag, and a later plain
  // assignment to it would wipe them out. Input and output differ here, so swapping the two in the
  // report would show.
  cfsetispeed(&t, B0);
  cfsetospeed(&t, B115200);
  EXPECT_EQ(describe_settings(t),
            "ispeed 0 ospeed 115200 iflag IGNPAR oflag OPOST|OCRNL|OFILL "
            "cflag CS8|CREAD|HUPCL|CLOCAL lflag 0 vmin 9 vtime 10");
}

TEST(LineSettings, EveryBitInItsPlace) {
  termios t = zeroed();
  // The flags are or-ed together out of order on purpose of the comparison below: the expected
  // text follows the tables, whatever the order here.
  t.c_iflag = IUTF8 | IGNBRK | IXOFF | ICRNL | BRKINT | IMAXBEL | IXANY | IXON | IUCLC | IGNCR |
              INLCR | ISTRIP | INPCK | PARMRK | IGNPAR;
  t.c_oflag = OFDEL | OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET | OFILL;
  // CSIZE holds one size at a time, so CS7 stands for the field; the other sizes have their cases
  // in the next test.
  t.c_cflag = CRTSCTS | CS7 | CSTOPB | CREAD | PARENB | PARODD | HUPCL | CLOCAL;
  t.c_lflag = IEXTEN | ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | NOFLSH | TOSTOP | ECHOCTL |
              ECHOPRT | ECHOKE;
  // The largest value that fits; treated as signed it would print as -1.
  t.c_cc[VMIN] = 255;
  cfsetspeed(&t, B38400);
  EXPECT_EQ(describe_settings(t),
            "ispeed 38400 ospeed 38400 "
            "iflag IGNBRK|BRKINT|IGNPAR|PARMRK|INPCK|ISTRIP|INLCR|IGNCR|ICRNL|IUCLC|IXON|IXANY|"
            "IXOFF|IMAXBEL|IUTF8 "
            "oflag OPOST|OLCUC|ONLCR|OCRNL|ONOCR|ONLRET|OFILL|OFDEL "
            "cflag CS7|CSTOPB|CREAD|PARENB|PARODD|HUPCL|CLOCAL|CRTSCTS "
            "lflag ISIG|ICANON|ECHO|ECHOE|ECHOK|ECHONL|NOFLSH|TOSTOP|ECHOCTL|ECHOPRT|ECHOKE|IEXTEN "
            "vmin 255 vtime 0");
}

TEST(LineSettings, CharacterSizesAndDelayFields) {
  // `expected` is a piece of the report, from "oflag" to the space after the cflag names. That
  // closing space matters: "cflag CS8 " does not match "cflag CS8|CLOCAL ", so an extra name fails
  // the case.
  struct Case {
    tcflag_t cflag, oflag;
    const char* expected;
  };
  const Case cases[] = {
      {CS5, 0, "oflag 0 cflag CS5 "},
      {CS6, NL1 | CR3, "oflag NL1|CR3 cflag CS6 "},
      {CS7, OPOST | CR2 | TAB3 | BS1 | VT1 | FF1, "oflag OPOST|CR2|TAB3|BS1|VT1|FF1 cflag CS7 "},
      {CS8 | CLOCAL, CR1 | TAB1, "oflag CR1|TAB1 cflag CS8|CLOCAL "},
      {CS8, TAB2, "oflag TAB2 cflag CS8 "},
  };
  for (const Case& c : cases) {
    termios t = zeroed();
    t.c_cflag = c.cflag;
    t.c_oflag = c.oflag;
    EXPECT_NE(describe_settings(t).find(c.expected), std::string::npos)
        << describe_settings(t) << " lacks " << c.expected;
  }
}

TEST(LineSettings, SpeedCodesAsBaudNumbers) {
  const std::pair<speed_t, long> cases[] = {
      {B0, 0},
      {B50, 50},
      {B75, 75},
      {B134, 134},
      {B9600, 9600},
      {B57600, 57600},
      {B115200, 115200},
      {B230400, 230400},
      {B4000000, 4000000},
      {static_cast<speed_t>(0777777), -1},
  };
  for (const auto& [code, baud] : cases) EXPECT_EQ(speed_baud(code), baud) << code;
}

}  // namespace
}  // namespace sensorsim
