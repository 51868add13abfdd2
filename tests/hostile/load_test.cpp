// The watchdog under load: the verbose build streams a long report (far more than a pipe holds)
// into a pipe that the test reads slowly, or reads a reply that comes too slowly, and the 25 s
// alarm lands somewhere in the middle. Wherever it lands (the reader waiting in a write to the
// full pipe, in a read of the line, or between the two), the report must stop at a line
// boundary of the full report, with nothing lost or repeated, followed by the watchdog line,
// once and whole, and exit status 255.
//
// The cases differ in how fast the test reads and how fast the reply comes, which puts the
// 25 s mark at different points of the report. None depends on the machine's speed for its
// outcome: every reply is too slow to be read in 25 s by construction (paced, or with a pause
// longer than the watchdog period), so the alarm always comes before the pass can end; load
// only moves the point where it lands.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "hostile.h"

namespace hostile {
namespace {

// The reply: port 1 a splitter with 30 sub-ports, port 2 a splitter with 5 sub-ports that are
// splitters with 8 sub-ports each; each of these 70 records has 126 devices, T H F 42 times,
// with payloads that differ from device to device. The verbose report is about 400 KB.
constexpr int kPort1Records = 30;
constexpr int kPort2Splitters = 5;
constexpr int kRecordsPerSplitter = 8;
constexpr int kRecords = kPort1Records + kPort2Splitters * kRecordsPerSplitter;
constexpr int kGroups = 42;  // T H F in each record

// The verbose report's lines: the start (3), the splitter lines (1 + 1 + 5), and per record
// the 3 header lines, 2 + 3 + 3 lines per T H F group and the closing empty line.
constexpr size_t kReportLines =
    3 + 2 + kPort2Splitters + kRecords * (3 + kGroups * (2 + 3 + 3) + 1);

std::string device_record(int index) {
  std::string bytes{static_cast<char>(index + 1), 126};
  for (int g = 0; g < kGroups; ++g) bytes += "THF";
  bytes += '\0';
  for (int g = 0; g < kGroups; ++g) {
    const int n = index * kGroups + g;
    const int raw_temperature = (0x0190 + n * 5) & 0x7ff;  // 25 C and upwards
    const int humidity = 200 + n % 600;
    const int flood = (n * 977) & 0xffff;
    bytes += {static_cast<char>(raw_temperature & 0xff),
              static_cast<char>(raw_temperature >> 8),
              0x4b,
              0x46,
              0x7f,
              static_cast<char>(0xff),
              0x0c,
              0x10,
              static_cast<char>(n)};
    bytes += {static_cast<char>(humidity & 0xff), static_cast<char>(humidity >> 8)};
    bytes += {static_cast<char>(flood & 0xff), static_cast<char>(flood >> 8)};
  }
  return bytes;
}

// The reply as a script: at `baud` (0: unpaced), with a pause of `pause` seconds before the
// record `pause_before` (none when negative); pauses fall between records only, so that they
// never split a payload.
std::string load_script(long baud, int pause_before = -1, double pause = 0) {
  std::string script = "rate " + std::to_string(baud) + "\n";
  int record = 0;
  auto add_record = [&] {
    if (record == pause_before)
      script += "pause " + std::to_string(pause) + "\n";
    script += reply_script(device_record(record++));
  };
  script += reply_script(std::string{1, 1, 'S', kPort1Records});
  for (int i = 0; i < kPort1Records; ++i) add_record();
  script += reply_script(std::string{2, 1, 'S', kPort2Splitters});
  for (int s = 0; s < kPort2Splitters; ++s) {
    script += reply_script(std::string{static_cast<char>(10 + s), 1, 'S', kRecordsPerSplitter});
    for (int i = 0; i < kRecordsPerSplitter; ++i) add_record();
  }
  return script;
}

// The test reads slowly until this long after the start, past the alarm, then drains the pipe.
constexpr double kSlowFor = kWatchdogSeconds + 1.5;

struct Load {
  const char* name;
  long baud;
  int pause_before;
  testsupport::ReadPace pace;
};

void PrintTo(const Load& load, std::ostream* os) {
  *os << load.name;
}

class WatchdogUnderLoad : public ScratchTest, public testing::WithParamInterface<Load> {};

TEST_P(WatchdogUnderLoad, CutsTheReportAtALineBoundaryAndPrintsItsLineOnce) {
  const Load& load = GetParam();
  // The full report: the same reply, unpaced, read as fast as it comes.
  testsupport::Outcome full = run_reader(kVerbose, {file("full", load_script(0))});
  ASSERT_EQ(full.status, 0) << full.err;
  ASSERT_EQ(lines_of(full.out).size(), kReportLines);
  ASSERT_GT(full.out.size(), 4 * 65536u);

  const std::string script = load_script(load.baud, load.pause_before, 2 * kWatchdogSeconds);
  testsupport::Outcome r =
      testsupport::run_reading_slowly(reader_command(kVerbose, {file("reply", script)}), load.pace);
  EXPECT_EQ(r.status, 255);
  expect_clean_end(r, kVerbose);
  ASSERT_TRUE(r.out.ends_with(kWatchdogLine)) << "report ending: " << ending(r.out);
  const std::string before = r.out.substr(0, r.out.size() - kWatchdogLine.size());
  ASSERT_LT(before.size(), full.out.size());
  EXPECT_TRUE(same_text(before, full.out.substr(0, before.size())))
      << "the report before the watchdog line is not the start of the full report";
  EXPECT_TRUE(before.empty() || before.back() == '\n');
  std::printf("the watchdog line came after %zu of %zu bytes (%zu of %zu lines), at %.2f s\n",
              before.size(), full.out.size(), lines_of(before).size(), kReportLines, r.seconds);
}

// A reading pace: `chunk` bytes every `interval` seconds until past the alarm (chunk 0: none).
testsupport::ReadPace slowly(size_t chunk, double interval) {
  return {chunk, interval, kSlowFor};
}
const testsupport::ReadPace kAtOnce{};

INSTANTIATE_TEST_SUITE_P(
    Paces, WatchdogUnderLoad,
    testing::Values(
        // The reply at 9600 baud lasts about 50 s; the test reads from not at all to fast.
        Load{"pipe_unread_reply_at_9600", 9600, -1, slowly(0, 0)},
        Load{"7_bytes_every_5_ms_reply_at_9600", 9600, -1, slowly(7, 0.005)},
        Load{"61_bytes_every_20_ms_reply_at_9600", 9600, -1, slowly(61, 0.02)},
        Load{"509_bytes_every_100_ms_reply_at_9600", 9600, -1, slowly(509, 0.1)},
        Load{"read_at_once_reply_at_9600", 9600, -1, kAtOnce},
        Load{"read_at_once_reply_at_4800", 4800, -1, kAtOnce},
        // The reply comes at once up to a pause longer than the watchdog period.
        Load{"read_at_once_pause_before_record_45", 0, 45, kAtOnce},
        Load{"3_bytes_every_4_ms_pause_before_record_65", 0, 65, slowly(3, 0.004)},
        Load{"pipe_unread_pause_before_the_last_record", 0, kRecords - 1, slowly(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The capacity of a new pipe, such as the one the test reads a report from.
size_t pipe_capacity() {
  int fds[2];
  if (pipe(fds) != 0)
    return 0;
  const int size = fcntl(fds[0], F_GETPIPE_SZ);
  close(fds[0]);
  close(fds[1]);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

// The last moment of a pass: the reply is all read long before 25 s, and the whole report,
// still in the output buffer, waits at the exit on a pipe that is full already (filled to its
// capacity before the reader starts, less what the C library writes at once) while the test
// reads nothing until after the alarm. The alarm that comes then must still end the pass with
// the watchdog line after the whole report. A full pipe from the start, rather than a report
// sized to overflow it, keeps the case apart from how the C library's stdio splits a long
// report into writes, which decides how much of it a pipe takes.
using WatchdogAtTheExit = ScratchTest;

TEST_F(WatchdogAtTheExit, AnAlarmWhileTheLastOutputWaitsEndsWithTheWatchdogLine) {
  constexpr int kFloods = 20;
  std::string reply{1, kFloods};
  reply += std::string(kFloods, 'F') + '\0';
  for (int i = 0; i < kFloods; ++i) reply += {static_cast<char>(i * 37), static_cast<char>(i)};
  reply += {2, 0};
  const std::string script = file("reply", reply_script(reply));
  testsupport::Outcome full = run_reader(kVerbose, {"--rate", "0", script});
  ASSERT_EQ(full.status, 0);
  // Smaller than the least that the C libraries buffer for a pipe (musl's 1024 bytes): beyond
  // what the C library writes at once, nothing of the report is written before the exit, and
  // the filler leaves just that room in the pipe's last page.
  ASSERT_LT(full.out.size(), 1024u);
  const size_t at_once = testsupport::output_written_at_once(full.out);

  const size_t capacity = pipe_capacity();
  ASSERT_GT(capacity, at_once);
  const std::string filler(capacity - at_once, '.');
  std::vector<std::string> command{"sh", "-c", "cat \"$0\" && exec \"$@\"", file("filler", filler)};
  for (const std::string& word : reader_command(kVerbose, {"--rate", "0", script}))
    command.push_back(word);
  testsupport::Outcome r = testsupport::run_reading_slowly(command, slowly(0, 0));
  ASSERT_TRUE(r.out.starts_with(filler)) << "the pipe was not filled first";
  r.out.erase(0, filler.size());
  EXPECT_TRUE(same_text(r.out, full.out + kWatchdogLine));
  EXPECT_EQ(r.status, 255);
  expect_clean_end(r, kVerbose);
}

}  // namespace
}  // namespace hostile
