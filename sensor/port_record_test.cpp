// The framing of the controller's reply: port records read from a fake line that holds the
// reply's bytes, as a pass reads them (port 1's record, then port 2's), against the lines each
// report build prints. The line ends after the bytes, so that a record cut short meets an
// empty read; the real line's timer, the watchdog and the settings are the end-to-end
// suites' part.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured.h"
#include "port_record.h"
#include "report.h"

namespace {

using namespace std::string_literals;
using testsupport::LineCase;
using testsupport::LineEnd;

// Both ports' records, as a pass reads them.
std::string report_of(const LineCase& c) {
  return testsupport::stdout_of_read(c, [](int fd) {
    read_port(fd, 1);
    read_port(fd, 2);
  });
}

const char kCutShort[] = "ERROR: Malformed port record: cut short\n";
const char kBadCount[] = "ERROR: Malformed port record: bad device count\n";
const char kTooDeep[] = "ERROR: Malformed port record: splitters nested too deep\n";

// A flood record of port 2 reading 512, which many cases below end with, and its lines.
const std::string kPort2Flood =
    "\x02\x01"
    "F\0"
    "\x00\x02"s;
const std::string kPort2FloodPlain = "2\n1\nF\n512\n\n";
const std::string kPort2FloodVerbose =
    "Port:2\n#devices:1\nformat:F\n2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n";

TEST(ReadPort, Replies) {
  const LineCase cases[] = {
      // --- Whole records --------------------------------------------------------------------
      {"flood_then_temperature",
       "\x01\x01"
       "F\0"
       "\x00\x02"
       "\x02\x01"
       "T\0"
       "\x91\x01\x4b\x46\x7f\xff\x0f\x10\x56"s,
       LineEnd::kWriterGone, "1\n1\nF\n512\n\n2\n1\nT\n25.062500\n\n",
       "Port:1\n#devices:1\nformat:F\n2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n"
       "Port:2\n#devices:1\nformat:T\n9 bytes read:'91 01 4b 46 7f ff 0f 10 56'\n25.062500\n\n"},
      {"humidity_after_temperature_of_its_record",
       "\x01\x02"
       "TH\0"
       "\x00\x00\x4b\x46\x7f\xff\x0c\x10\x1c"
       "\x00\x02"
       "\x02\x00"s,
       LineEnd::kWriterGone, "1\n2\nTH\n0.000000\n51.958656\n\n",
       "Port:1\n#devices:2\nformat:TH\n9 bytes read:'00 00 4b 46 7f ff 0c 10 1c'\n0.000000\n"
       "2 bytes read:'00 02'\nRaw Humid:512\n51.958656\n\n"},
      {"device_count_zero", "\x01\x00\x02\x00"s, LineEnd::kWriterGone, "", ""},
      {"device_count_zero_then_record", "\x01\x00"s + kPort2Flood, LineEnd::kWriterGone,
       kPort2FloodPlain, kPort2FloodVerbose},

      // --- Splitters ------------------------------------------------------------------------
      {"splitter_k_0",
       "\x01\x01"
       "S\x00"s +
           kPort2Flood,
       LineEnd::kWriterGone, kPort2FloodPlain,
       "Port:1 -- Splitter with 0 active ports\n" + kPort2FloodVerbose},
      // K = -1: no sub-port record is read, so the next bytes are port 2's record.
      {"splitter_k_negative",
       "\x01\x01"
       "S\xff"s +
           kPort2Flood,
       LineEnd::kWriterGone, kPort2FloodPlain,
       "Port:1 -- Splitter with -1 active ports\n" + kPort2FloodVerbose},
      // K = -128 on port 2: the record after it is never read.
      {"splitter_k_minus_128_on_port_2",
       "\x01\x01"
       "F\0"
       "\x00\x00"
       "\x02\x01"
       "S\x80"
       "\x01\x01"
       "F\0"
       "\x00\x02"s,
       LineEnd::kWriterGone, "1\n1\nF\n0\n\n",
       "Port:1\n#devices:1\nformat:F\n2 bytes read:'00 00'\n0\n0.000000 of 3.3v\n\n"
       "Port:2 -- Splitter with -128 active ports\n"},
      // Port bytes 0x80..0xff are negative numbers.
      {"splitter_in_splitter",
       "\xfe\x01"
       "S\x02"
       "\xff\x01"
       "S\x01"
       "\x07\x01"
       "F\0"
       "\x00\x02"
       "\x03\x01"
       "H\0"
       "\x9c\x00"
       "\x02\x00"s,
       LineEnd::kWriterGone, "7\n1\nF\n512\n\n3\n1\nH\n0.132586\n\n",
       "Port:-2 -- Splitter with 2 active ports\nPort:-1 -- Splitter with 1 active ports\n"
       "Port:7\n#devices:1\nformat:F\n2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n"
       "Port:3\n#devices:1\nformat:H\n2 bytes read:'9c 00'\nRaw Humid:156\n0.132586\n\n"},
      // N = 3: the two bytes after K are taken in with the format string and ignored.
      {"splitter_with_extra_format_bytes",
       "\x01\x03"
       "S\x01"
       "TH"
       "\x05\x01"
       "F\0"
       "\xff\xff"s,
       LineEnd::kWriterGone, "5\n1\nF\n65535\n\n",
       "Port:1 -- Splitter with 1 active ports\n"
       "Port:5\n#devices:1\nformat:F\n2 bytes read:'ff ff'\n65535\n211.196777 of 3.3v\n\n"s +
           kCutShort},

      // --- Device counts and format strings ---------------------------------------------------
      {"device_count_7f", "\x01\x7f"s + kPort2Flood, LineEnd::kWriterGone, kPort2FloodPlain,
       kBadCount + kPort2FloodVerbose},
      // N = 2 and three letters, no zero byte: the format string is the three letters.
      {"format_without_zero_byte",
       "\x01\x02"
       "FFF"
       "\x01\x00"
       "\x02\x00"
       "\x03\x00"
       "\x02\x00"s,
       LineEnd::kWriterGone, "1\n2\nFFF\n1\n2\n3\n\n",
       "Port:1\n#devices:2\nformat:FFF\n2 bytes read:'00 01'\n1\n0.003223 of 3.3v\n"
       "2 bytes read:'00 02'\n2\n0.006445 of 3.3v\n2 bytes read:'00 03'\n3\n0.009668 of 3.3v\n\n"},
      // N = 1, no zero byte, and a last letter that names no device: the record ends there.
      {"format_without_zero_byte_ending_in_unknown_letter",
       "\x01\x01"
       "FA"
       "\x04\x00"s +
           kPort2Flood,
       LineEnd::kWriterGone, "1\n1\nFA\n4\nERROR: Unknown device 'A'\n" + kPort2FloodPlain,
       "Port:1\n#devices:1\nformat:FA\n2 bytes read:'00 04'\n4\n0.012891 of 3.3v\n"
       "ERROR: Unknown device 'A'\n" +
           kPort2FloodVerbose},
      // N = 3, format T 00 H 00: only T is a device; H was taken in with the format string.
      {"zero_byte_early_in_format",
       "\x01\x03"
       "T\0H\0"
       "\x90\x01\x4b\x46\x7f\xff\x0c\x10\x1c"s +
           kPort2Flood,
       LineEnd::kWriterGone, "1\n3\nT\n25.000000\n\n" + kPort2FloodPlain,
       "Port:1\n#devices:3\nformat:T\n9 bytes read:'90 01 4b 46 7f ff 0c 10 1c'\n25.000000\n\n" +
           kPort2FloodVerbose},

      // --- Letters that name no device: the record ends, its remaining bytes start the next ---
      {"unknown_letter",
       "\x01\x02"
       "Fx\0"
       "\x00\x02"
       "\x02\x00"s,
       LineEnd::kWriterGone, "1\n2\nFx\n512\nERROR: Unknown device 'x'\n",
       "Port:1\n#devices:2\nformat:Fx\n2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n"
       "ERROR: Unknown device 'x'\n"},
      // Lower-case letters name no device. After 't' the humidity payload is read as port 2's
      // record (port 3, no devices); port 2's own record is never read.
      {"unknown_lowercase_t",
       "\x01\x03"
       "FtH\0"
       "\x00\x02"
       "\x03\x00"
       "\x02\x01"
       "F\0"
       "\xff\x03"s,
       LineEnd::kWriterGone, "1\n3\nFtH\n512\nERROR: Unknown device 't'\n",
       "Port:1\n#devices:3\nformat:FtH\n2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n"
       "ERROR: Unknown device 't'\n"},
      // The bytes sent for 'f' and H frame port 2's record (port 2, format F), whose flood
      // payload is the first two bytes of the controller's own port 2 record.
      {"unknown_lowercase_f",
       "\x01\x02"
       "fH\0"
       "\x02\x01"
       "F\0"
       "\x02\x01"
       "F\0"
       "\x00\x02"s,
       LineEnd::kWriterGone, "1\n2\nfH\nERROR: Unknown device 'f'\n2\n1\nF\n258\n\n",
       "Port:1\n#devices:2\nformat:fH\nERROR: Unknown device 'f'\n"
       "Port:2\n#devices:1\nformat:F\n2 bytes read:'01 02'\n258\n0.831445 of 3.3v\n\n"},
      // On the last record: the payload sent for 'h' is never read.
      {"unknown_lowercase_h",
       "\x01\x01"
       "T\0"
       "\x50\x05\x4b\x46\x7f\xff\x0c\x10\x1c"
       "\x02\x02"
       "Th\0"
       "\x90\x01\x4b\x46\x7f\xff\x0c\x10\x1c"
       "\x00\x02"s,
       LineEnd::kWriterGone,
       "1\n1\nT\n85.000000\n\n2\n2\nTh\n25.000000\nERROR: Unknown device 'h'\n",
       "Port:1\n#devices:1\nformat:T\n9 bytes read:'50 05 4b 46 7f ff 0c 10 1c'\n85.000000\n\n"
       "Port:2\n#devices:2\nformat:Th\n9 bytes read:'90 01 4b 46 7f ff 0c 10 1c'\n25.000000\n"
       "ERROR: Unknown device 'h'\n"},
      {"splitter_letter_not_first",
       "\x01\x02"
       "TS\0"
       "\x6f\xfe\x4b\x46\x7f\xff\x0c\x10\x1c"s +
           kPort2Flood,
       LineEnd::kWriterGone, "1\n2\nTS\n-25.062500\nERROR: Unknown device 'S'\n" + kPort2FloodPlain,
       "Port:1\n#devices:2\nformat:TS\n9 bytes read:'6f fe 4b 46 7f ff 0c 10 1c'\n-25.062500\n"
       "ERROR: Unknown device 'S'\n" +
           kPort2FloodVerbose},

      // --- Cut records ----------------------------------------------------------------------
      {"no_reply", "", LineEnd::kWriterGone, "", kCutShort + std::string(kCutShort)},
      {"failed_reads", "", LineEnd::kNothingYet, "", kCutShort + std::string(kCutShort)},
      {"cut_after_port_byte", "\x01"s, LineEnd::kWriterGone, "",
       kCutShort + std::string(kCutShort)},
      {"cut_in_format_string",
       "\x01\x02"
       "TH"s,
       LineEnd::kWriterGone, "", kCutShort + std::string(kCutShort)},
      {"cut_in_payload",
       "\x01\x02"
       "TH\0"
       "\x91\x01\x4b"s,
       LineEnd::kWriterGone, "1\n2\nTH\nERROR_BYTECOUNT:3 assumed 9\nERROR_MISSING\n\n",
       "Port:1\n#devices:2\nformat:TH\n3 bytes read:'91 01 4b 00 00 00 00 00 00'\n"
       "ERROR_BYTECOUNT:3 assumed 9\n0 bytes read:'00 00'\nERROR_MISSING\n\n"s +
           kCutShort},
      {"cut_in_splitters_subports",
       "\x01\x01"
       "S\x03"
       "\x02\x00"s,
       LineEnd::kWriterGone, "",
       "Port:1 -- Splitter with 3 active ports\n"s + kCutShort + kCutShort + kCutShort},
  };
  for (const LineCase& c : cases) EXPECT_EQ(report_of(c), c.report(kVerbose)) << c.name;
}

// Every device count byte from 0x7f to 0xff (127, and the negative counts as a signed byte)
// ends port 1's record right after it; the bytes that follow are read as port 2's record.
TEST(ReadPort, EveryBadDeviceCountEndsTheRecord) {
  for (int count = 0x7f; count <= 0xff; ++count) {
    const LineCase c{"bad device count", "\x01"s + static_cast<char>(count) + kPort2Flood,
                     LineEnd::kWriterGone, kPort2FloodPlain, kBadCount + kPort2FloodVerbose};
    EXPECT_EQ(report_of(c), c.report(kVerbose)) << "device count byte " << count;
  }
}

// A flood device's payload reading `count`, and its lines in each build.
std::string flood_payload(int count) {
  return {static_cast<char>(count & 0xff), static_cast<char>(count >> 8)};
}
std::string flood_verbose(int count) {
  char text[96];
  std::snprintf(text, sizeof text, "2 bytes read:'%02x %02x'\n%d\n%f of 3.3v\n", count >> 8,
                count & 0xff, count, count * 3.3 / 1024.0);
  return text;
}

// The longest format string, 127 letters and no zero byte: the reader's storage holds it all,
// and all 127 devices are read.
TEST(ReadPort, LongestFormatWithoutZeroByte) {
  LineCase c{"longest format", "\x01\x7e"s + std::string(127, 'F'), LineEnd::kWriterGone,
             "1\n126\n" + std::string(127, 'F') + "\n",
             "Port:1\n#devices:126\nformat:" + std::string(127, 'F') + "\n"};
  for (int i = 0; i < 127; ++i) {
    c.bytes += flood_payload(i * 300);
    c.plain += std::to_string(i * 300) + "\n";
    c.verbose += flood_verbose(i * 300);
  }
  c.bytes += kPort2Flood;
  c.plain += "\n" + kPort2FloodPlain;
  c.verbose += "\n" + kPort2FloodVerbose;
  EXPECT_EQ(report_of(c), c.report(kVerbose));
}

// `depth` splitters, each the only sub-port of the one before (ports 1, 2, ...), then a flood
// record of port 99, then an empty record of port 2.
std::string nested_splitters(int depth) {
  std::string reply;
  for (int port = 1; port <= depth; ++port) reply += {static_cast<char>(port), 1, 'S', 1};
  return reply +
         "\x63\x01"
         "F\0"s +
         flood_payload(0x1234) + "\x02\x00"s;
}
std::string splitter_lines(int first, int last) {
  std::string lines;
  for (int port = first; port <= last; ++port)
    lines += "Port:" + std::to_string(port) + " -- Splitter with 1 active ports\n";
  return lines;
}

// Splitters nest 16 deep; the 17th is a malformed record, and what follows it is read as the
// next record, at the top again.
TEST(ReadPort, SplittersNestedUpToTheLimit) {
  const std::string inner_plain = "99\n1\nF\n4660\n\n";
  const std::string inner_verbose =
      "Port:99\n#devices:1\nformat:F\n" + flood_verbose(0x1234) + "\n";
  const LineCase cases[] = {
      {"16 deep", nested_splitters(16), LineEnd::kWriterGone, inner_plain,
       splitter_lines(1, 16) + inner_verbose},
      // Port 2's record is the 17th splitter's sub-port; the empty record after it is never
      // read.
      {"17 deep", nested_splitters(17), LineEnd::kWriterGone, inner_plain,
       splitter_lines(1, 16) + kTooDeep + inner_verbose},
      // Port 2's record is the 18th splitter, and its 17th splitter (the 34th) ends the pass.
      {"40 deep", nested_splitters(40), LineEnd::kWriterGone, "",
       splitter_lines(1, 16) + kTooDeep + splitter_lines(18, 33) + kTooDeep},
  };
  for (const LineCase& c : cases) EXPECT_EQ(report_of(c), c.report(kVerbose)) << c.name;
}

}  // namespace
