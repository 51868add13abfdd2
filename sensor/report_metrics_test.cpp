// The metrics document of a pass read from a fake line, against the document that the
// expected-report builder gives for the same records: every read outcome, out of step, unknown
// letters, unframed records, places under splitters, and the pass's failures. The clock lines
// are checked for their form and their values left out.
#include <cerrno>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "expected_metrics.h"
#include "port_record.h"
#include "report.h"

namespace {

using namespace testsupport;

// The document of a pass over the bytes of `records` (both records read) on a line that ends
// as `end` says, `before` reported before the reads.
template <typename Before>
std::string document_of(const std::vector<Record>& records, LineEnd end, Before before) {
  FakeLine line(bytes_of(records), end);
  EXPECT_TRUE(line.ok());
  bool written = false;
  std::string document = stdout_of([&] {
    report_begin();
    before();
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

std::string document_of(const std::vector<Record>& records, LineEnd end = LineEnd::kWriterGone) {
  return document_of(records, end, [] {});
}

TEST(MetricsDocument, Replies) {
  struct Case {
    const char* name;
    std::vector<Record> records;
    LineEnd end = LineEnd::kWriterGone;
  };
  const Case cases[] = {
      {"example", example_reply()},
      {"all devices", all_devices_reply()},
      // A read that meets the end of the line, then a record that cannot be framed.
      {"missing", {devices(1, "H", {missing('H')}), cut_short()}},
      {"serial error", {devices(1, "T", {serial_error('T')}), cut_short()}, LineEnd::kNothingYet},
      // A short read puts the pass out of step: nothing read after it is a value (on a pipe
      // only the reply's last read can be short).
      {"short", {devices(1, "TF", {read_of('T', "91 01 4b"), missing('F')}), cut_short()}},
      {"unknown letter",
       {devices(1, "FxF", {flood(512)}).ended_by('x'), devices(2, "F", {flood(5)})}},
      {"bad device count", {bad_device_count(1, 0x7f), devices(2, "T", {temperature(0x0191)})}},
      {"nested splitters",
       {splitter(1, 2,
                 {empty(0), splitter(0, 3, {empty(0), empty(0), devices(7, "F", {flood(1)})})}),
        empty(2)}},
      {"values",
       {devices(1, "TTTH",
                {temperature(0x8001), temperature(0x8000), temperature(0x07ff), humidity(155)}),
        devices(2, "HHF", {humidity(1023), humidity(0), flood(65535)})}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(document_of(c.records, c.end), metrics_document(pass_of(c.records))) << c.name;
}

// The longest labels a reply can give: 16 splitters nested, each record the last of 127
// sub-ports, a temperature device at the last of 126 positions.
TEST(MetricsDocument, LongestLabels) {
  Record record =
      devices(1, std::string(126, 'T'), std::vector<DeviceRead>(126, temperature(0x0191)));
  for (int level = 0; level < 16; ++level) {
    std::vector<Record> subrecords(126, empty(0));
    subrecords.push_back(record);
    record = splitter(1, 127, subrecords);
  }
  const std::vector<Record> records = {record, empty(2)};
  EXPECT_EQ(document_of(records), metrics_document(pass_of(records)));
}

TEST(MetricsDocument, PassFailures) {
  const std::vector<Record> records = {devices(1, "F", {flood(512)}), empty(2)};
  Pass setup_failed = pass_of(records);
  setup_failed.setup_error = "Inappropriate ioctl for device";
  EXPECT_EQ(document_of(records, LineEnd::kWriterGone, [] { report_setup_failed(ENOTTY); }),
            metrics_document(setup_failed));
  // The request is not written: the pass reads nothing.
  Pass not_written = pass_of({});
  not_written.request_written = false;
  std::string document = stdout_of([] {
    report_begin();
    report_request_failed();
    EXPECT_TRUE(report_end());
  });
  EXPECT_EQ(std::regex_replace(document, std::regex("(_seconds) [0-9.]+\n"), "$1 T\n"),
            metrics_document(not_written));
}

// A reply of more device reads than the document holds: those after the last it holds are
// left out and the pass is out of step, the document whole.
TEST(MetricsDocument, MoreReadingsThanItHolds) {
  std::vector<Record> sub;
  for (int i = 0; i < 5; ++i)
    sub.push_back(devices(1, std::string(126, 'F'), std::vector<DeviceRead>(126, flood(1))));
  std::string document = document_of({splitter(1, 5, sub), empty(2)});
  EXPECT_NE(document.find("sensorpoll_pass_out_of_step 1\n"), std::string::npos);
  EXPECT_NE(document.find("path=\"1.5\",position=\"8\""), std::string::npos);
  EXPECT_EQ(document.find("path=\"1.5\",position=\"9\""), std::string::npos);
}

}  // namespace
