// Naming of terminal speed codes and flag bits for the report.
#include "line_settings.h"

#include <cstdio>

namespace sensorsim {
namespace {

// A bit is named when (word & mask) == value. CS8 shares its bits with CS6 and CS7, so testing the
// value alone would name all three; comparing the whole CSIZE field names just one.
struct Bit {
  tcflag_t mask;   // the field the bit belongs to (the bit itself for single bits)
  tcflag_t value;  // the value the field must have
  const char* name;
};

// #bit takes the argument as written, before the system header's macro is expanded, so the name is
// "IGNBRK" and not its number.
#define SINGLE(bit) \
  { bit, bit, #bit }

// The order of the entries is the order of the names in the report, in this table and in the ones
// below; the tests compare it literally.
const Bit kInputBits[] = {
    SINGLE(IGNBRK), SINGLE(BRKINT), SINGLE(IGNPAR), SINGLE(PARMRK),  SINGLE(INPCK),
    SINGLE(ISTRIP), SINGLE(INLCR),  SINGLE(IGNCR),  SINGLE(ICRNL),   SINGLE(IUCLC),
    SINGLE(IXON),   SINGLE(IXANY),  SINGLE(IXOFF),  SINGLE(IMAXBEL), SINGLE(IUTF8),
};

// The delay fields list their nonzero values only: a field at NL0 or TAB0 adds no name.
const Bit kOutputBits[] = {
    SINGLE(OPOST),          SINGLE(OLCUC),          SINGLE(ONLCR),          SINGLE(OCRNL),
    SINGLE(ONOCR),          SINGLE(ONLRET),         SINGLE(OFILL),          SINGLE(OFDEL),
    {NLDLY, NL1, "NL1"},    {CRDLY, CR1, "CR1"},    {CRDLY, CR2, "CR2"},    {CRDLY, CR3, "CR3"},
    {TABDLY, TAB1, "TAB1"}, {TABDLY, TAB2, "TAB2"}, {TABDLY, TAB3, "TAB3"}, {BSDLY, BS1, "BS1"},
    {VTDLY, VT1, "VT1"},    {FFDLY, FF1, "FF1"},
};

// CS5 is the zero value of CSIZE and is listed all the same, so a c_cflag of 0 reads "CS5", not
// "0". The speed bits that Linux keeps in this word have no entry, since the speeds are printed as
// numbers.
const Bit kControlBits[] = {
    {CSIZE, CS5, "CS5"}, {CSIZE, CS6, "CS6"}, {CSIZE, CS7, "CS7"}, {CSIZE, CS8, "CS8"},
    SINGLE(CSTOPB),      SINGLE(CREAD),       SINGLE(PARENB),      SINGLE(PARODD),
    SINGLE(HUPCL),       SINGLE(CLOCAL),      SINGLE(CRTSCTS),
};

const Bit kLocalBits[] = {
    SINGLE(ISIG),    SINGLE(ICANON),  SINGLE(ECHO),   SINGLE(ECHOE),
    SINGLE(ECHOK),   SINGLE(ECHONL),  SINGLE(NOFLSH), SINGLE(TOSTOP),
    SINGLE(ECHOCTL), SINGLE(ECHOPRT), SINGLE(ECHOKE), SINGLE(IEXTEN),
    SINGLE(XCASE),   SINGLE(FLUSHO),  SINGLE(PENDIN), SINGLE(EXTPROC),
};

#undef SINGLE

// N is deduced from the table, so the tables need no end marker and can grow freely. Bits of
// `word` without an entry are dropped silently.
template <size_t N>
std::string names(tcflag_t word, const Bit (&bits)[N]) {
  std::string text;
  for (const Bit& bit : bits) {
    if ((word & bit.mask) != bit.value)
      continue;
    if (!text.empty())
      text += '|';
    text += bit.name;
  }
  return text.empty() ? "0" : text;
}

struct Speed {
  speed_t code;
  long baud;
};

const Speed kSpeeds[] = {
    {B0, 0},
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
    {B1152000, 1152000},
    {B1500000, 1500000},
    {B2000000, 2000000},
    {B2500000, 2500000},
    {B3000000, 3000000},
    {B3500000, 3500000},
    {B4000000, 4000000},
};

}  // namespace

long speed_baud(speed_t code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.code == code)
      return speed.baud;
  }
  // Not 0, which is the proper answer for B0.
  return -1;
}

std::string describe_settings(const termios& t) {
  // Ample: the fixed text takes 15 characters and two 64-bit numbers at most 20 each.
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "ispeed %ld ospeed %ld", speed_baud(cfgetispeed(&t)),
                speed_baud(cfgetospeed(&t)));
  std::string text = numbers;
  text += " iflag " + names(t.c_iflag, kInputBits);
  text += " oflag " + names(t.c_oflag, kOutputBits);
  text += " cflag " + names(t.c_cflag, kControlBits);
  text += " lflag " + names(t.c_lflag, kLocalBits);
  // The buffer can be used again because `text` holds its own copy of the speeds. The c_cc values
  // are unsigned char and widen to int, so 255 prints as 255.
  std::snprintf(numbers, sizeof numbers, " vmin %d vtime %d", t.c_cc[VMIN], t.c_cc[VTIME]);
  return text + numbers;
}

}  // namespace sensorsim
