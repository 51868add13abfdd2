// The framing of the controller's reply: port records read from a fake line that holds the
// reply's bytes, as a pass reads them (port 1's record, then port 2's), against the lines each
// report build prints for the records that the case says the reader frames. The line ends after the
// bytes, so that a record cut short meets an empty read; the real line's timer, the watchdog and
// the settings are the end-to-end suites' part.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured.h"
#include "expected_report.h"
#include "port_record.h"
#include "report.h"

namespace {

using namespace std::string_literals;
using testsupport::bad_device_count;
using testsupport::cut_short;
using testsupport::devices;
using testsupport::empty;
using testsupport::flood;
using testsupport::humidity;
using testsupport::LineEnd;
using testsupport::missing;
using testsupport::read_of;
using testsupport::Record;
using testsupport::splitter;
using testsupport::temperature;
using testsupport::too_deep;

// What both ports' records print, as a pass reads them from a line of `bytes`.
std::string report_of(const std::string& bytes, LineEnd end = LineEnd::kWriterGone) {
  return testsupport::stdout_of_read(bytes, end, [](int fd) {
    read_port(fd, 1);
    read_port(fd, 2);
  });
}

// A case: the reply's bytes as sent, how the line ends, and the records that the reader frames
// of them, whose lines (the expected-report builder's) each build must print.
struct Case {
  const char* name;
  std::string bytes;
  LineEnd end;
  std::vector<Record> records;
};

void expect_report(const Case& c) {
  EXPECT_EQ(report_of(c.bytes, c.end), testsupport::records_report(c.records, kVerbose)) << c.name;
}

// A flood record of port 2 reading 512, which many cases below end with.
const std::string kPort2Flood =
    "\x02\x01"
    "F\0"
    "\x00\x02"s;
const Record kPort2FloodRecord = devices(2, "F", {flood(512)});

TEST(ReadPort, Replies) {
  const Case cases[] = {
      // --- Whole records --------------------------------------------------------------------
      {"flood_then_temperature",
       "\x01\x01"
       "F\0"
       "\x00\x02"
       "\x02\x01"
       "T\0"
       "\x91\x01\x4b\x46\x7f\xff\x0f\x10\x56"s,
       LineEnd::kWriterGone,
       {devices(1, "F", {flood(512)}),
        devices(2, "T", {read_of('T', "91 01 4b 46 7f ff 0f 10 56")})}},
      {"humidity_after_temperature_of_its_record",
       "\x01\x02"
       "TH\0"
       "\x00\x00\x4b\x46\x7f\xff\x0c\x10\x1c"
       "\x00\x02"
       "\x02\x00"s,
       LineEnd::kWriterGone,
       {devices(1, "TH", {temperature(0x0000), humidity(512)}), empty(2)}},
      {"device_count_zero", "\x01\x00\x02\x00"s, LineEnd::kWriterGone, {empty(1), empty(2)}},
      {"device_count_zero_then_record",
       "\x01\x00"s + kPort2Flood,
       LineEnd::kWriterGone,
       {empty(1), kPort2FloodRecord}},

      // --- Splitters ------------------------------------------------------------------------
      {"splitter_k_0",
       "\x01\x01"
       "S\x00"s +
           kPort2Flood,
       LineEnd::kWriterGone,
       {splitter(1, 0), kPort2FloodRecord}},
      // K = -1: no sub-port record is read, so the next bytes are port 2's record.
      {"splitter_k_negative",
       "\x01\x01"
       "S\xff"s +
           kPort2Flood,
       LineEnd::kWriterGone,
       {splitter(1, -1), kPort2FloodRecord}},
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
       LineEnd::kWriterGone,
       {devices(1, "F", {flood(0)}), splitter(2, -128)}},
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
       LineEnd::kWriterGone,
       {splitter(
            -2, 2,
            {splitter(-1, 1, {devices(7, "F", {flood(512)})}), devices(3, "H", {humidity(156)})}),
        empty(2)}},
      // N = 3: the two bytes after K are taken in with the format string and ignored.
      {"splitter_with_extra_format_bytes",
       "\x01\x03"
       "S\x01"
       "TH"
       "\x05\x01"
       "F\0"
       "\xff\xff"s,
       LineEnd::kWriterGone,
       {splitter(1, 1, {devices(5, "F", {flood(65535)})}).framed_as(3, "S\x01TH"), cut_short()}},

      // --- Device counts and format strings ---------------------------------------------------
      {"device_count_7f",
       "\x01\x7f"s + kPort2Flood,
       LineEnd::kWriterGone,
       {bad_device_count(1, 0x7f), kPort2FloodRecord}},
      // N = 2 and three letters, no zero byte: the format string is the three letters.
      {"format_without_zero_byte",
       "\x01\x02"
       "FFF"
       "\x01\x00"
       "\x02\x00"
       "\x03\x00"
       "\x02\x00"s,
       LineEnd::kWriterGone,
       {devices(1, "FFF", {flood(1), flood(2), flood(3)}).framed_as(2, "FFF"), empty(2)}},
      // N = 1, no zero byte, and a last letter that names no device: the record ends there.
      {"format_without_zero_byte_ending_in_unknown_letter",
       "\x01\x01"
       "FA"
       "\x04\x00"s +
           kPort2Flood,
       LineEnd::kWriterGone,
       {devices(1, "FA", {flood(4)}).framed_as(1, "FA").ended_by('A'), kPort2FloodRecord}},
      // N = 3, format T 00 H 00: only T is a device; H was taken in with the format string.
      {"zero_byte_early_in_format",
       "\x01\x03"
       "T\0H\0"
       "\x90\x01\x4b\x46\x7f\xff\x0c\x10\x1c"s +
           kPort2Flood,
       LineEnd::kWriterGone,
       {devices(1, "T", {temperature(0x0190)}).framed_as(3, "T\0H\0"s), kPort2FloodRecord}},

      // --- Letters that name no device: the record ends, its remaining bytes start the next ---
      {"unknown_letter",
       "\x01\x02"
       "Fx\0"
       "\x00\x02"
       "\x02\x00"s,
       LineEnd::kWriterGone,
       {devices(1, "Fx", {flood(512)}).ended_by('x'), empty(2)}},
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
       LineEnd::kWriterGone,
       {devices(1, "FtH", {flood(512)}).ended_by('t'), empty(3)}},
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
       LineEnd::kWriterGone,
       {devices(1, "fH", {}).ended_by('f'), devices(2, "F", {flood(258)})}},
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
       {devices(1, "T", {temperature(0x0550)}),
        devices(2, "Th", {temperature(0x0190)}).ended_by('h')}},
      {"splitter_letter_not_first",
       "\x01\x02"
       "TS\0"
       "\x6f\xfe\x4b\x46\x7f\xff\x0c\x10\x1c"s +
           kPort2Flood,
       LineEnd::kWriterGone,
       {devices(1, "TS", {temperature(0xfe6f)}).ended_by('S'), kPort2FloodRecord}},

      // --- Cut records ----------------------------------------------------------------------
      {"no_reply", "", LineEnd::kWriterGone, {cut_short(), cut_short()}},
      {"failed_reads", "", LineEnd::kNothingYet, {cut_short(), cut_short()}},
      {"cut_after_port_byte", "\x01"s, LineEnd::kWriterGone, {cut_short(), cut_short()}},
      {"cut_in_format_string",
       "\x01\x02"
       "TH"s,
       LineEnd::kWriterGone,
       {cut_short(), cut_short()}},
      {"cut_in_payload",
       "\x01\x02"
       "TH\0"
       "\x91\x01\x4b"s,
       LineEnd::kWriterGone,
       {devices(1, "TH", {read_of('T', "91 01 4b"), missing('H')}), cut_short()}},
      // Port 2's empty record is taken as the splitter's first sub-port record.
      {"cut_in_splitters_subports",
       "\x01\x01"
       "S\x03"
       "\x02\x00"s,
       LineEnd::kWriterGone,
       {splitter(1, 3, {empty(2), cut_short(), cut_short()}), cut_short()}},
  };
  for (const Case& c : cases) expect_report(c);
}

// Every device count byte from 0x7f to 0xff (127, and the negative counts as a signed byte)
// ends port 1's record right after it; the bytes that follow are read as port 2's record.
TEST(ReadPort, EveryBadDeviceCountEndsTheRecord) {
  for (int count = 0x7f; count <= 0xff; ++count) {
    expect_report({"bad device count",
                   "\x01"s + static_cast<char>(count) + kPort2Flood,
                   LineEnd::kWriterGone,
                   {bad_device_count(1, count), kPort2FloodRecord}});
  }
}

// A flood device's payload reading `count`.
std::string flood_payload(int count) {
  return {static_cast<char>(count & 0xff), static_cast<char>(count >> 8)};
}

// The longest format string, 127 letters and no zero byte: the reader's storage holds it all,
// and all 127 devices are read.
TEST(ReadPort, LongestFormatWithoutZeroByte) {
  const std::string letters(127, 'F');
  std::string bytes = "\x01\x7e"s + letters;
  std::vector<testsupport::DeviceRead> floods;
  for (int i = 0; i < 127; ++i) {
    bytes += flood_payload(i * 300);
    floods.push_back(flood(i * 300));
  }
  expect_report({"longest format",
                 bytes + kPort2Flood,
                 LineEnd::kWriterGone,
                 {devices(1, letters, floods).framed_as(126, letters), kPort2FloodRecord}});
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

// `inner` as the only sub-port record of splitters of ports `first` to `last`, each the only
// sub-port of the one before.
Record in_splitters(int first, int last, const Record& inner) {
  Record record = inner;
  for (int port = last; port >= first; --port) record = splitter(port, 1, {record});
  return record;
}

// Splitters nest 16 deep; the 17th is a malformed record, and what follows it is read as the
// next record, at the top again.
TEST(ReadPort, SplittersNestedUpToTheLimit) {
  const Record inner = devices(99, "F", {flood(0x1234)});
  const Case cases[] = {
      {"16 deep",
       nested_splitters(16),
       LineEnd::kWriterGone,
       {in_splitters(1, 16, inner), empty(2)}},
      // Port 2's record is the 17th splitter's sub-port; the empty record after it is never
      // read.
      {"17 deep",
       nested_splitters(17),
       LineEnd::kWriterGone,
       {in_splitters(1, 16, too_deep(17, 1)), inner}},
      // Port 2's record is the 18th splitter, and its 17th splitter (the 34th) ends the pass.
      {"40 deep",
       nested_splitters(40),
       LineEnd::kWriterGone,
       {in_splitters(1, 16, too_deep(17, 1)), in_splitters(18, 33, too_deep(34, 1))}},
  };
  for (const Case& c : cases) expect_report(c);
}

}  // namespace
