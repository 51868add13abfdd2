// The device readers' report lines for every read outcome, in the build this test is
// compiled for. A pipe stands in for the line: a read returns what has been written (a
// short count when the writer stops early), 0 once the writer has gone, and -1 when
// nothing is there in non-blocking mode.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "flood.h"
#include "humidity.h"
#include "report.h"
#include "temperature.h"

namespace {

enum class Line { kBytes, kWriterGone, kNothingYet };

// A line that holds `bytes` and then either ends or stays open with nothing more.
class FakeLine {
 public:
  FakeLine(const std::string& bytes, Line after) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_end_ = fds[0];
    // Everything is written before anyone reads, so the bytes must fit in the pipe's buffer; the
    // few used here do.
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The write end has to stay open: with no writer left, an empty pipe reads as 0, the missing
    // case. With a writer and O_NONBLOCK the read fails with -1 instead, the serial error.
    if (after == Line::kNothingYet) {
      write_end_ = fds[1];
      fcntl(read_end_, F_SETFL, O_NONBLOCK);
    } else {
      // With the last writer closed, a read past the bytes returns a short count or 0 at once
      // instead of blocking the test.
      close(fds[1]);
    }
  }
  ~FakeLine() {
    close(read_end_);
    // Still -1 when the constructor has already closed the write end, so it is not closed twice.
    if (write_end_ >= 0)
      close(write_end_);
  }
  int fd() const { return read_end_; }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// Runs the reader with standard output captured and returns what it printed. The flush pushes out
// text still held in stdio's buffer, which the capture would otherwise miss.
template <typename Reader>
std::string report_of(Reader reader) {
  testing::internal::CaptureStdout();
  reader();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

struct Case {
  const char* name;
  // Bytes that include a zero need the constructor with a length: from a plain literal, "\x00\x02"
  // would become an empty string.
  std::string bytes;
  Line after;
  const char* plain;
  const char* verbose;
};

// kVerbose is fixed by the build, so one table serves both reports and each build checks its own
// column.
const char* expected(const Case& c) {
  return kVerbose ? c.verbose : c.plain;
}

TEST(GetTemp, EveryOutcome) {
  // The verbose dump shows the whole 9-byte buffer whatever the count, so the bytes a short read
  // did not deliver appear as 00. The error line follows the dump and takes the place of the
  // value.
  const Case cases[] = {
      {"complete", std::string("\x91\x01\x4b\x46\x7f\xff\x0f\x10\x99", 9), Line::kWriterGone,
       "25.062500\n", "9 bytes read:'91 01 4b 46 7f ff 0f 10 99'\n25.062500\n"},
      {"negative", std::string("\x6f\xfe\0\0\0\0\0\0\0", 9), Line::kWriterGone, "-25.062500\n",
       "9 bytes read:'6f fe 00 00 00 00 00 00 00'\n-25.062500\n"},
      {"short", "\x91\x01\x02\x03", Line::kWriterGone, "ERROR_BYTECOUNT:4 assumed 9\n",
       "4 bytes read:'91 01 02 03 00 00 00 00 00'\nERROR_BYTECOUNT:4 assumed 9\n"},
      {"missing", "", Line::kWriterGone, "ERROR_MISSING\n",
       "0 bytes read:'00 00 00 00 00 00 00 00 00'\nERROR_MISSING\n"},
      {"serial error", "", Line::kNothingYet, "ERROR_SERIAL\n",
       "-1 bytes read:'00 00 00 00 00 00 00 00 00'\nERROR_SERIAL\n"},
  };
  for (const Case& c : cases) {
    FakeLine line(c.bytes, c.after);
    // Starts at 0, which no case expects, so a result that was never assigned would show.
    float value = 0;
    EXPECT_EQ(report_of([&] { value = getTemp(line.fd()); }), expected(c)) << c.name;
    // A char of the string may be negative, but converting it to uint8_t restores the byte, 0x91
    // for example. Any read that is not complete must return 25.0, the temperature later humidity
    // readings are then corrected with.
    float expected_value = c.bytes.size() == 9 ? convert_temp(c.bytes[0], c.bytes[1]) : 25.0f;
    EXPECT_EQ(value, expected_value) << c.name;
  }
}

TEST(GetHumid, EveryOutcome) {
  const Case cases[] = {
      {"complete", std::string("\x00\x02", 2), Line::kWriterGone, "54.762741\n",
       "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n"},
      {"short", "\x05", Line::kWriterGone, "ERROR_BYTECOUNT:1 assumed 2\n",
       "1 bytes read:'05 00'\nERROR_BYTECOUNT:1 assumed 2\n"},
      {"missing", "", Line::kWriterGone, "ERROR_MISSING\n",
       "0 bytes read:'00 00'\nERROR_MISSING\n"},
      {"serial error", "", Line::kNothingYet, "ERROR_SERIAL\n",
       "-1 bytes read:'00 00'\nERROR_SERIAL\n"},
  };
  for (const Case& c : cases) {
    FakeLine line(c.bytes, c.after);
    EXPECT_EQ(report_of([&] { getHumid(line.fd(), 25.0f); }), expected(c)) << c.name;
  }
  // The same count of 512 as above, now at -10 degrees: the correction grows from 1.0006 to
  // 1.0762, so the result falls from 54.762741 to 50.915813. This shows that the temperature
  // argument reaches the conversion.
  FakeLine cold(std::string("\x00\x02", 2), Line::kWriterGone);
  EXPECT_EQ(report_of([&] { getHumid(cold.fd(), -10.0f); }),
            kVerbose ? "2 bytes read:'00 02'\nRaw Humid:512\n50.915813\n" : "50.915813\n");
}

TEST(GetFlood, EveryOutcome) {
  // Unlike the other devices, the verbose dump here puts the high byte first: 00 02 on the line
  // shows as '02 00'. Volts are count * 3.3 / 1024 with no upper limit, so 65535 gives 211.196777.
  // They are printed after an error too, from whatever the buffer holds: the single byte 05 gives
  // 5 * 3.3 / 1024 = 0.016113.
  const Case cases[] = {
      {"512", std::string("\x00\x02", 2), Line::kWriterGone, "512\n",
       "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n"},
      {"1023", "\xff\x03", Line::kWriterGone, "1023\n",
       "2 bytes read:'03 ff'\n1023\n3.296777 of 3.3v\n"},
      {"1024", std::string("\x00\x04", 2), Line::kWriterGone, "1024\n",
       "2 bytes read:'04 00'\n1024\n3.300000 of 3.3v\n"},
      {"1", std::string("\x01\x00", 2), Line::kWriterGone, "1\n",
       "2 bytes read:'00 01'\n1\n0.003223 of 3.3v\n"},
      {"0", std::string("\x00\x00", 2), Line::kWriterGone, "0\n",
       "2 bytes read:'00 00'\n0\n0.000000 of 3.3v\n"},
      {"65535", "\xff\xff", Line::kWriterGone, "65535\n",
       "2 bytes read:'ff ff'\n65535\n211.196777 of 3.3v\n"},
      {"short", "\x05", Line::kWriterGone, "ERROR_BYTECOUNT:1 assumed 2\n",
       "1 bytes read:'00 05'\nERROR_BYTECOUNT:1 assumed 2\n0.016113 of 3.3v\n"},
      {"missing", "", Line::kWriterGone, "ERROR_MISSING\n",
       "0 bytes read:'00 00'\nERROR_MISSING\n0.000000 of 3.3v\n"},
      {"serial error", "", Line::kNothingYet, "ERROR_SERIAL\n",
       "-1 bytes read:'00 00'\nERROR_SERIAL\n0.000000 of 3.3v\n"},
  };
  for (const Case& c : cases) {
    FakeLine line(c.bytes, c.after);
    EXPECT_EQ(report_of([&] { getFlood(line.fd()); }), expected(c)) << c.name;
  }
}

}  // namespace
