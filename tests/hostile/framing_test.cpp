// Malformed framing whose report is fully determined: device counts that cannot be, format
// strings without their zero byte, splitters nested past the limit, a splitter that announces
// more sub-ports than follow. Each report is compared whole, in both builds.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "hostile.h"

namespace hostile {
namespace {

// A flood device's payload, and its lines in each build.
std::string flood_payload(int count) {
  return {static_cast<char>(count & 0xff), static_cast<char>(count >> 8)};
}
std::string flood_plain(int count) {
  return std::to_string(count) + "\n";
}
std::string flood_verbose(int count) {
  char text[64];
  std::snprintf(text, sizeof text, "2 bytes read:'%02x %02x'\n%d\n", count >> 8, count & 0xff,
                count);
  return text + testsupport::flood_volts(count) + " of 3.3v\n";
}

// A record of port `port` with one flood device reading `count`, and its report lines.
struct Record {
  std::string bytes, plain, verbose;
};
Record flood_record(int port, int count) {
  std::string p = std::to_string(port);
  return {std::string{static_cast<char>(port), 1, 'F', 0} + flood_payload(count),
          p + "\n1\nF\n" + flood_plain(count) + "\n",
          "Port:" + p + "\n#devices:1\nformat:F\n" + flood_verbose(count) + "\n"};
}

const char kTooDeep[] = "ERROR: Malformed port record: splitters nested too deep\n";

struct Case {
  std::string name;
  std::string reply;
  std::string plain, verbose;  // the verbose report without kVerboseStart
  int status = 0;
};

// The splitter lines of ports `first` to `last`, each with one sub-port.
std::string splitter_lines(int first, int last) {
  std::string lines;
  for (int port = first; port <= last; ++port)
    lines += "Port:" + std::to_string(port) + " -- Splitter with 1 active ports\n";
  return lines;
}

// `depth` splitters, each the only sub-port of the one before (ports 1, 2, ...), then `inner`,
// then an empty record of port 2.
std::string nested_splitters(int depth, const Record& inner) {
  std::string reply;
  for (int port = 1; port <= depth; ++port) reply += {static_cast<char>(port), 1, 'S', 1};
  return reply + inner.bytes + std::string{2, 0};
}

std::vector<Case> cases() {
  std::vector<Case> all;
  {
    // N = 2 and three letters, no zero byte: the format string ends with the three bytes
    // received, and each letter is a device.
    Case c;
    c.name = "format_without_zero_byte";
    c.reply = std::string{1, 2, 'F', 'F', 'F'} + flood_payload(1) + flood_payload(2) +
              flood_payload(3) + std::string{2, 0};
    c.plain = "1\n2\nFFF\n1\n2\n3\n\n";
    c.verbose = "Port:1\n#devices:2\nformat:FFF\n" + flood_verbose(1) + flood_verbose(2) +
                flood_verbose(3) + "\n";
    all.push_back(c);
  }
  {
    // The longest format string, 127 letters and no zero byte: the reader's storage holds it
    // all, and all 127 devices are read.
    Case c;
    c.name = "longest_format_without_zero_byte";
    c.reply = std::string{1, 126} + std::string(127, 'F');
    std::string plain_devices, verbose_devices;
    for (int i = 0; i < 127; ++i) {
      c.reply += flood_payload(i * 300);
      plain_devices += flood_plain(i * 300);
      verbose_devices += flood_verbose(i * 300);
    }
    Record port2 = flood_record(2, 7);
    c.reply += port2.bytes;
    c.plain = "1\n126\n" + std::string(127, 'F') + "\n" + plain_devices + "\n" + port2.plain;
    c.verbose = "Port:1\n#devices:126\nformat:" + std::string(127, 'F') + "\n" + verbose_devices +
                "\n" + port2.verbose;
    all.push_back(c);
  }
  {
    // No zero byte and a last letter that names no device: the record ends there, and the
    // next bytes are port 2's record.
    Case c;
    c.name = "format_without_zero_byte_ending_in_unknown_letter";
    Record port2 = flood_record(2, 6);
    c.reply = std::string{1, 1, 'F', 'A'} + flood_payload(4) + port2.bytes;
    c.plain = "1\n1\nFA\n4\nERROR: Unknown device 'A'\n" + port2.plain;
    c.verbose = "Port:1\n#devices:1\nformat:FA\n" + flood_verbose(4) +
                "ERROR: Unknown device 'A'\n" + port2.verbose;
    all.push_back(c);
  }
  // Splitters nest 16 deep; the 17th is a malformed record, and what follows it is read as the
  // next record, at the top again.
  const Record inner = flood_record(99, 0x1234);
  all.push_back({"splitters_16_deep", nested_splitters(16, inner), inner.plain,
                 splitter_lines(1, 16) + inner.verbose});
  // Port 2's record is the 17th splitter's sub-port; the empty record after it is never read.
  all.push_back({"splitters_17_deep", nested_splitters(17, inner), inner.plain,
                 splitter_lines(1, 16) + kTooDeep + inner.verbose});
  // Port 2's record is the 18th splitter, and its 17th splitter (the 34th) ends the pass.
  all.push_back({"splitters_40_deep", nested_splitters(40, inner), "",
                 splitter_lines(1, 16) + kTooDeep + splitter_lines(18, 33) + kTooDeep});
  {
    // Port 1's splitter announces 5 sub-ports; only 2 records follow (port 2's among them),
    // and the wait for the third ends with the watchdog.
    Case c;
    c.name = "splitter_announcing_more_subports_than_follow";
    Record first = flood_record(1, 5);
    c.reply = std::string{1, 1, 'S', 5} + first.bytes + std::string{2, 0};
    c.plain = first.plain + kWatchdogLine;
    c.verbose = "Port:1 -- Splitter with 5 active ports\n" + first.verbose + kWatchdogLine;
    c.status = 255;
    all.push_back(c);
  }
  return all;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Framing : public testing::TestWithParam<std::tuple<Case, Build>> {};

TEST_P(Framing, ReportIsExact) {
  const auto& [c, build] = GetParam();
  Scratch scratch;
  testsupport::Outcome r = run_reader(build, {scratch.file("reply", script_of(c.reply))});
  EXPECT_EQ(r.out, build.verbose ? kVerboseStart + c.verbose : c.plain);
  EXPECT_EQ(r.status, c.status);
  expect_clean_end(r, build);
}

INSTANTIATE_TEST_SUITE_P(Replies, Framing,
                         testing::Combine(testing::ValuesIn(cases()), testing::ValuesIn(kBuilds)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// Every device count byte from 0x7f to 0xff (127, and the negative counts as a signed byte)
// ends port 1's record right after it; the bytes that follow are read as port 2's record.
// One shard of the 129 byte values per case, run one after the other.
constexpr int kCountShards = 4;

class BadDeviceCount : public testing::TestWithParam<std::tuple<int, Build>> {};

TEST_P(BadDeviceCount, EndsTheRecordAndTheNextBytesAreTheNextRecord) {
  const auto& [shard, build] = GetParam();
  Scratch scratch;
  Record port2 = flood_record(2, 5);
  const std::string expected =
      build.verbose
          ? kVerboseStart + "ERROR: Malformed port record: bad device count\n" + port2.verbose
          : port2.plain;
  for (int count = 0x7f + shard; count <= 0xff; count += kCountShards) {
    SCOPED_TRACE(testing::Message() << "device count byte 0x" << std::hex << count);
    std::string reply = std::string{1, static_cast<char>(count)} + port2.bytes;
    testsupport::Outcome r = run_reader(build, {scratch.file("reply", script_of(reply))});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 0);
    expect_clean_end(r, build);
    if (HasFailure())
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, BadDeviceCount,
                         testing::Combine(testing::Range(0, kCountShards),
                                          testing::ValuesIn(kBuilds)),
                         [](const auto& info) {
                           return "counts_" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace hostile
