// The metrics document of a pass read from a fake line: what each reading and each way the
// pass goes gives in it. The pass's clock lines are checked for their form and left out of
// the comparison.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "port_record.h"
#include "report.h"

namespace {

using namespace std::string_literals;
using testsupport::LineEnd;

// The document of a pass over `reply` (both records read, then `ending` before the end),
// with the values of its two clock lines replaced by "T".
template <typename Ending>
std::string document_of(const std::string& reply, LineEnd end, Ending ending) {
  testsupport::FakeLine line(reply, end);
  EXPECT_TRUE(line.ok());
  bool written = false;
  std::string document = testsupport::stdout_of([&] {
    report_begin();
    ending();
    read_port(line.fd(), 1);
    read_port(line.fd(), 2);
    written = report_end();
  });
  EXPECT_TRUE(written);
  const std::regex clock("(_seconds) [0-9]+\\.[0-9]{6}\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(document.begin(), document.end(), clock),
                          std::sregex_iterator()),
            2);
  return std::regex_replace(document, clock, "$1 T\n");
}

std::string document_of(const std::string& reply, LineEnd end = LineEnd::kWriterGone) {
  return document_of(reply, end, [] {});
}

// The pass's own lines, ended as given.
std::string pass_lines(int completed, const char* failures, int out_of_step, int unknown,
                       int unframed) {
  return "# HELP sensorpoll_pass_completed 1 when both port records were read to their end.\n"
         "# TYPE sensorpoll_pass_completed gauge\n"
         "sensorpoll_pass_completed " +
         std::to_string(completed) +
         "\n"
         "# HELP sensorpoll_pass_failure 1 when the pass failed for this reason.\n"
         "# TYPE sensorpoll_pass_failure gauge\n" +
         failures +
         "# HELP sensorpoll_pass_out_of_step 1 once a short read, an unknown letter or an "
         "unframed record made the rest of the reply unreliable; no value read after it is "
         "exported.\n"
         "# TYPE sensorpoll_pass_out_of_step gauge\n"
         "sensorpoll_pass_out_of_step " +
         std::to_string(out_of_step) +
         "\n"
         "# HELP sensorpoll_unknown_devices Device letters in this pass that named no device.\n"
         "# TYPE sensorpoll_unknown_devices gauge\n"
         "sensorpoll_unknown_devices " +
         std::to_string(unknown) +
         "\n"
         "# HELP sensorpoll_unframed_records Port records in this pass that could not be framed.\n"
         "# TYPE sensorpoll_unframed_records gauge\n"
         "sensorpoll_unframed_records " +
         std::to_string(unframed) +
         "\n"
         "# HELP sensorpoll_pass_duration_seconds Time from the program's start to the end of "
         "the pass.\n"
         "# TYPE sensorpoll_pass_duration_seconds gauge\n"
         "sensorpoll_pass_duration_seconds T\n"
         "# HELP sensorpoll_pass_timestamp_seconds Unix time at the end of the pass, by the "
         "board's clock.\n"
         "# TYPE sensorpoll_pass_timestamp_seconds gauge\n"
         "sensorpoll_pass_timestamp_seconds T\n";
}

const char kNoFailure[] =
    "sensorpoll_pass_failure{reason=\"line_setup\"} 0\n"
    "sensorpoll_pass_failure{reason=\"request_write\"} 0\n"
    "sensorpoll_pass_failure{reason=\"watchdog\"} 0\n"
    "sensorpoll_pass_failure{reason=\"line_busy\"} 0\n";

// The controller's example reply: a temperature and a humidity device on port 1, a flood
// device on the first sub-port of port 2's splitter.
const std::string kExample =
    "\x01\x02TH\0"
    "\x91\x01\x4b\x46\x7f\xff\x0f\x10\x56"
    "\x00\x02"
    "\x02\x01S\x02"
    "\x01\x01"
    "F\0"
    "\x00\x02"
    "\x02\x00"s;

TEST(MetricsDocument, Example) {
  EXPECT_EQ(document_of(kExample),
            "# HELP sensorpoll_temperature_celsius Temperature of a device, in degrees Celsius.\n"
            "# TYPE sensorpoll_temperature_celsius gauge\n"
            "sensorpoll_temperature_celsius{port=\"1\",path=\"1\",position=\"1\","
            "kind=\"temperature\"} 25.0625\n"
            "# HELP sensorpoll_humidity_ratio Relative humidity of a device (the report's "
            "percent / 100), corrected for the last temperature of its record.\n"
            "# TYPE sensorpoll_humidity_ratio gauge\n"
            "sensorpoll_humidity_ratio{port=\"1\",path=\"1\",position=\"2\",kind=\"humidity\"} "
            "0.5477013\n"
            "# HELP sensorpoll_flood_raw Flood count of a device, as received.\n"
            "# TYPE sensorpoll_flood_raw gauge\n"
            "sensorpoll_flood_raw{port=\"2\",path=\"2.1\",position=\"1\",kind=\"flood\"} 512\n"
            "# HELP sensorpoll_device_read_complete 1 when the device's one payload read "
            "delivered its whole payload, else 0.\n"
            "# TYPE sensorpoll_device_read_complete gauge\n"
            "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\","
            "kind=\"temperature\"} 1\n"
            "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"2\","
            "kind=\"humidity\"} 1\n"
            "sensorpoll_device_read_complete{port=\"2\",path=\"2.1\",position=\"1\","
            "kind=\"flood\"} 1\n"
            "# HELP sensorpoll_device_read_bytes Bytes the device's one payload read returned "
            "(-1 serial error, 0 missing).\n"
            "# TYPE sensorpoll_device_read_bytes gauge\n"
            "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\","
            "kind=\"temperature\",outcome=\"complete\"} 9\n"
            "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"2\","
            "kind=\"humidity\",outcome=\"complete\"} 2\n"
            "sensorpoll_device_read_bytes{port=\"2\",path=\"2.1\",position=\"1\","
            "kind=\"flood\",outcome=\"complete\"} 2\n" +
                pass_lines(1, kNoFailure, 0, 0, 0));
}

// The samples of the device families, without their HELP and TYPE lines.
std::string samples_of(const std::string& document) {
  std::string samples;
  const std::regex device("sensorpoll_(temperature|humidity|flood|device)_.*");
  for (size_t start = 0, end; start < document.size(); start = end + 1) {
    end = document.find('\n', start);
    std::string line = document.substr(start, end - start);
    if (std::regex_match(line, device))
      samples += line + "\n";
  }
  return samples;
}

std::string tail_of(const std::string& document) {
  return document.substr(document.find("# HELP sensorpoll_pass_completed"));
}

TEST(MetricsDocument, ReadOutcomes) {
  struct Case {
    const char* name;
    std::string reply;
    LineEnd end;
    std::string samples;
    std::string pass;
  };
  const Case cases[] = {
      {"missing, then a record cut short", "\x01\x01H\0"s, LineEnd::kWriterGone,
       "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\",kind=\"humidity\"} 0\n"
       "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\",kind=\"humidity\","
       "outcome=\"missing\"} 0\n",
       pass_lines(0, kNoFailure, 1, 0, 1)},
      {"serial error", "\x01\x01T\0"s, LineEnd::kNothingYet,
       "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\","
       "kind=\"temperature\"} 0\n"
       "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\",kind=\"temperature\","
       "outcome=\"serial_error\"} -1\n",
       pass_lines(0, kNoFailure, 1, 0, 1)},
      // A short read puts the pass out of step: the flood count after it is not exported.
      {"short, then out of step", "\x01\x02TF\0\x91\x01\x4b"s, LineEnd::kWriterGone,
       "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\","
       "kind=\"temperature\"} 0\n"
       "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"2\",kind=\"flood\"} 0\n"
       "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\",kind=\"temperature\","
       "outcome=\"short\"} 3\n"
       "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"2\",kind=\"flood\","
       "outcome=\"out_of_step\"} 0\n",
       pass_lines(0, kNoFailure, 1, 0, 1)},
      // An unknown letter: counted, the pass out of step from there on.
      {"unknown letter",
       "\x01\x03"
       "FxF\0"
       "\x00\x02\x02\x01"
       "F\0"
       "\x05\x00"s,
       LineEnd::kWriterGone,
       "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} 512\n"
       "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} 1\n"
       "sensorpoll_device_read_complete{port=\"2\",path=\"2\",position=\"1\",kind=\"flood\"} 0\n"
       "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\","
       "outcome=\"complete\"} 2\n"
       "sensorpoll_device_read_bytes{port=\"2\",path=\"2\",position=\"1\",kind=\"flood\","
       "outcome=\"out_of_step\"} 2\n",
       pass_lines(0, kNoFailure, 1, 1, 0)},
      // Nested splitters give each record its path.
      {"nested splitters",
       "\x01\x01S\x02"
       "\x00\x00"
       "\x00\x01S\x03"
       "\x00\x00"
       "\x00\x00"
       "\x07\x01"
       "F\0"
       "\x01\x00\x02\x00"s,
       LineEnd::kWriterGone,
       "sensorpoll_flood_raw{port=\"1\",path=\"1.2.3\",position=\"1\",kind=\"flood\"} 1\n"
       "sensorpoll_device_read_complete{port=\"1\",path=\"1.2.3\",position=\"1\","
       "kind=\"flood\"} 1\n"
       "sensorpoll_device_read_bytes{port=\"1\",path=\"1.2.3\",position=\"1\",kind=\"flood\","
       "outcome=\"complete\"} 2\n",
       pass_lines(1, kNoFailure, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    std::string document = document_of(c.reply, c.end);
    EXPECT_EQ(samples_of(document), c.samples) << c.name;
    EXPECT_EQ(tail_of(document), c.pass) << c.name;
  }
}

TEST(MetricsDocument, PassFailures) {
  const std::string both_empty = "\x01\x00\x02\x00"s;
  EXPECT_EQ(document_of(both_empty, LineEnd::kWriterGone, [] { report_line(-1, false); }),
            pass_lines(1,
                       "sensorpoll_pass_failure{reason=\"line_setup\"} 1\n"
                       "sensorpoll_pass_failure{reason=\"request_write\"} 0\n"
                       "sensorpoll_pass_failure{reason=\"watchdog\"} 0\n"
                       "sensorpoll_pass_failure{reason=\"line_busy\"} 0\n",
                       0, 0, 0));
  EXPECT_EQ(document_of(both_empty, LineEnd::kWriterGone, [] { report_request_failed(); }),
            pass_lines(0,
                       "sensorpoll_pass_failure{reason=\"line_setup\"} 0\n"
                       "sensorpoll_pass_failure{reason=\"request_write\"} 1\n"
                       "sensorpoll_pass_failure{reason=\"watchdog\"} 0\n"
                       "sensorpoll_pass_failure{reason=\"line_busy\"} 0\n",
                       0, 0, 0));
}

// A reply of more device reads than the document holds: those after the last it holds are
// left out and the pass is out of step, the document whole.
TEST(MetricsDocument, MoreReadingsThanItHolds) {
  // A splitter with five sub-ports of 126 flood devices each, then port 2 without devices.
  std::string reply = "\x01\x01S\x05"s;
  for (int i = 0; i < 5; ++i) {
    reply += "\x01\x7e" + std::string(126, 'F') + "\0"s;
    for (int f = 0; f < 126; ++f) reply += "\x01\x00"s;
  }
  reply += "\x02\x00"s;
  std::string document = document_of(reply);
  EXPECT_NE(document.find("sensorpoll_pass_out_of_step 1\n"), std::string::npos);
  EXPECT_NE(document.find("path=\"1.5\",position=\"8\""), std::string::npos);
  EXPECT_EQ(document.find("path=\"1.5\",position=\"9\""), std::string::npos);
}

}  // namespace
