// The metrics document as the helper reads it, from texts as sensorpoll-metrics prints them.
#include "document.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The document of sim/examples/example.reply, as docs/protocol.md shows it.
constexpr char kExample[] = R"(# HELP sensorpoll_temperature_celsius Degrees Celsius.
# TYPE sensorpoll_temperature_celsius gauge
sensorpoll_temperature_celsius{port="1",path="1",position="1",kind="temperature"} 25.0625
# HELP sensorpoll_humidity_ratio Relative humidity / 100.
# TYPE sensorpoll_humidity_ratio gauge
sensorpoll_humidity_ratio{port="1",path="1",position="2",kind="humidity"} 0.5477013
# HELP sensorpoll_flood_raw Flood count as received.
# TYPE sensorpoll_flood_raw gauge
sensorpoll_flood_raw{port="2",path="2.1",position="1",kind="flood"} 512
# HELP sensorpoll_device_read_complete 1: whole payload read.
# TYPE sensorpoll_device_read_complete gauge
sensorpoll_device_read_complete{port="1",path="1",position="1",kind="temperature"} 1
sensorpoll_device_read_complete{port="1",path="1",position="2",kind="humidity"} 1
sensorpoll_device_read_complete{port="2",path="2.1",position="1",kind="flood"} 1
# HELP sensorpoll_device_read_bytes Bytes the read returned.
# TYPE sensorpoll_device_read_bytes gauge
sensorpoll_device_read_bytes{port="1",path="1",position="1",kind="temperature",outcome="complete"} 9
sensorpoll_device_read_bytes{port="1",path="1",position="2",kind="humidity",outcome="complete"} 2
sensorpoll_device_read_bytes{port="2",path="2.1",position="1",kind="flood",outcome="complete"} 2
# HELP sensorpoll_pass_completed 1: both records read to their end.
# TYPE sensorpoll_pass_completed gauge
sensorpoll_pass_completed 1
# HELP sensorpoll_pass_failure 1: the pass failed for this reason.
# TYPE sensorpoll_pass_failure gauge
sensorpoll_pass_failure{reason="line_setup"} 0
sensorpoll_pass_failure{reason="request_write"} 0
sensorpoll_pass_failure{reason="watchdog"} 0
sensorpoll_pass_failure{reason="line_busy"} 0
# HELP sensorpoll_pass_out_of_step 1: the rest of the reply is unreliable.
# TYPE sensorpoll_pass_out_of_step gauge
sensorpoll_pass_out_of_step 0
# HELP sensorpoll_unknown_devices Letters that named no device.
# TYPE sensorpoll_unknown_devices gauge
sensorpoll_unknown_devices 0
# HELP sensorpoll_unframed_records Records that could not be framed.
# TYPE sensorpoll_unframed_records gauge
sensorpoll_unframed_records 0
# HELP sensorpoll_pass_duration_seconds Seconds from the start.
# TYPE sensorpoll_pass_duration_seconds gauge
sensorpoll_pass_duration_seconds 0.150230
# HELP sensorpoll_pass_timestamp_seconds Unix time at the end.
# TYPE sensorpoll_pass_timestamp_seconds gauge
sensorpoll_pass_timestamp_seconds 1797617399.814993
)";

// The static document is reused by each call, which works because parse_document empties it first.
// Callers get a copy, so a later call does not change an earlier result.
Document parsed(const std::string& text) {
  static Document document;
  parse_document(text.data(), text.size(), &document);
  return document;
}

std::string path_of(const DeviceRow& row) {
  char text[kMaxPathText];
  format_path(row.place, text, sizeof text);
  return text;
}

// Runs a full document through the parser. Three families describe each device here, so three rows
// from nine device lines also show that lines with the same path and position share a row.
TEST(Document, ExampleGivesThePassAndEveryDevice) {
  const Document document = parsed(kExample);
  ASSERT_TRUE(document.present);
  EXPECT_TRUE(document.completed);
  EXPECT_FALSE(document.out_of_step);
  EXPECT_EQ(document.failure, Failure::kNone);
  // 0.150230 s is 150.230 ms, and the first dropped digit, 2, rounds down.
  EXPECT_EQ(document.duration_ms, 150u);
  // The timestamp is cut, not rounded: .814993 would otherwise carry it to the next second.
  EXPECT_EQ(document.timestamp, 1797617399);
  ASSERT_EQ(document.row_count, 3);
  // In index order, which puts "2.1" last because its text is longer. 25.0625 times 10^4 is
  // 250625, and 0.5477013 times 10^5 is 54770.13, kept as 54770.
  const struct {
    const char* path;
    int position;
    Kind kind;
    int32_t value;
    int32_t bytes;
  } expected[] = {{"1", 1, Kind::kTemperature, 250625, 9},
                  {"1", 2, Kind::kHumidity, 54770, 2},
                  {"2.1", 1, Kind::kFlood, 512, 2}};
  for (int i = 0; i < 3; ++i) {
    const DeviceRow& row = document.rows[i];
    EXPECT_EQ(path_of(row), expected[i].path);
    EXPECT_EQ(row.place.position, expected[i].position);
    EXPECT_EQ(row.kind, expected[i].kind);
    EXPECT_TRUE(row.complete);
    EXPECT_TRUE(row.has_value);
    EXPECT_EQ(row.value, expected[i].value);
    EXPECT_EQ(row.outcome, Outcome::kComplete);
    EXPECT_EQ(row.read_bytes, expected[i].bytes);
  }
}

// The scaled values: a temperature in 1/10000 °C (exact: a multiple of 1/16), a humidity ratio
// in 1/1000 % (rounded half away from zero).
TEST(Document, ScalesEachValue) {
  // The cases cover padding, sign and rounding. "-0.5" takes one decimal, pads it to 5000 and then
  // negates; "129" has no point and gets five zeros; "-0" gives plain 0. "0.547765" is the one
  // that rounds up, its sixth decimal being 5. A ratio below 0 or above 1 is kept as it comes, not
  // clamped.
  const struct {
    const char* family;
    const char* kind;
    const char* text;
    int32_t value;
  } cases[] = {{"temperature_celsius", "temperature", "-0.5", -5000},
               {"temperature_celsius", "temperature", "85", 850000},
               {"temperature_celsius", "temperature", "-0", 0},
               {"temperature_celsius", "temperature", "-55.9375", -559375},
               {"humidity_ratio", "humidity", "0.5477013", 54770},
               {"humidity_ratio", "humidity", "0.547765", 54777},
               {"humidity_ratio", "humidity", "-0.31", -31000},
               {"humidity_ratio", "humidity", "129", 12900000},
               {"flood_raw", "flood", "1023", 1023},
               {"flood_raw", "flood", "0", 0}};
  for (const auto& c : cases) {
    // Both device lines below use these labels, so they land on one row. The kind has to fit the
    // family, or read_sample would leave has_value false.
    const std::string labels =
        std::string("{port=\"1\",path=\"1\",position=\"1\",kind=\"") + c.kind + "\"}";
    // The pass line is needed: without it document_end would drop the row and leave nothing to
    // check.
    const Document document =
        parsed(std::string("sensorpoll_") + c.family + labels + " " + c.text + "\n" +
               "sensorpoll_device_read_complete" + labels + " 1\nsensorpoll_pass_completed 1\n");
    ASSERT_EQ(document.row_count, 1) << c.text;
    EXPECT_TRUE(document.rows[0].has_value) << c.text;
    EXPECT_EQ(document.rows[0].value, c.value) << c.text;
  }
}

// Rows come in the table's index order (path length, path, position), whatever the order of
// the document's lines.
TEST(Document, RowsInIndexOrder) {
  // Paired by index with positions. "2.1.3" comes first in the text but last in the table, so the
  // inserts have to shift it along, and path "1" appears twice with its positions reversed so that
  // the position has to break the tie.
  const char* paths[] = {"2.1.3", "2", "1", "2.1", "1", "2.10"};
  const int positions[] = {1, 4, 2, 2, 1, 1};
  std::string text;
  for (int i = 0; i < 6; ++i)
    text += std::string("sensorpoll_device_read_complete{port=\"1\",path=\"") + paths[i] +
            "\",position=\"" + std::to_string(positions[i]) + "\",kind=\"flood\"} 0\n";
  // A value of 0 still makes the pass present, so the rows are kept.
  text += "sensorpoll_pass_completed 0\n";
  const Document document = parsed(text);
  ASSERT_EQ(document.row_count, 6);
  // "2.10" stands before "2.1.3" because 4 characters are fewer than 5; comparing the steps as
  // numbers would put 10 after 1 and swap them.
  const char* ordered[] = {"1/1", "1/2", "2/4", "2.1/2", "2.10/1", "2.1.3/1"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(path_of(document.rows[i]) + "/" + std::to_string(document.rows[i].place.position),
              ordered[i]);
}

// The failure reason set to 1, a short read's outcome, a watchdog's out-of-step pass.
TEST(Document, FailedPassAndFailedReads) {
  // The device has a read_complete and a read_bytes line but no value line, as for a read that
  // gave too little. Of the two reasons only the one with value 1 may set the failure.
  const Document document = parsed(
      "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\",kind=\"humidity\"} 0\n"
      "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\",kind=\"humidity\","
      "outcome=\"short\"} 1\n"
      "sensorpoll_pass_completed 0\n"
      "sensorpoll_pass_failure{reason=\"line_setup\"} 0\n"
      "sensorpoll_pass_failure{reason=\"watchdog\"} 1\n"
      "sensorpoll_pass_out_of_step 1\n"
      "sensorpoll_unknown_devices 2\n"
      "sensorpoll_unframed_records 1\n");
  ASSERT_TRUE(document.present);
  EXPECT_FALSE(document.completed);
  EXPECT_EQ(document.failure, Failure::kWatchdog);
  EXPECT_TRUE(document.out_of_step);
  EXPECT_EQ(document.unknown_devices, 2u);
  EXPECT_EQ(document.unframed_records, 1u);
  ASSERT_EQ(document.row_count, 1);
  EXPECT_FALSE(document.rows[0].complete);
  // No flood, temperature or humidity line came, so the flag keeps the false it got when the row
  // was added.
  EXPECT_FALSE(document.rows[0].has_value);
  // The outcome comes from the label of the read_bytes line, while the count beside it is that
  // line's value.
  EXPECT_EQ(document.rows[0].outcome, Outcome::kShort);
  EXPECT_EQ(document.rows[0].read_bytes, 1);
}

// A text that holds no pass is no document: no rows, whatever else it held.
TEST(Document, WithoutAPassItIsEmpty) {
  // The last text matters most: its line is good and adds a row while it is read, which
  // document_end then drops. "garbage" has no space and so no value, and "# HELP x" is skipped as
  // a comment.
  const char* texts[] = {
      "", "\n", "garbage", "# HELP x\n",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} 7\n"};
  for (const char* text : texts) {
    const Document document = parsed(text);
    EXPECT_FALSE(document.present) << text;
    EXPECT_EQ(document.row_count, 0) << text;
  }
}

// Lines that are not what they seem are passed over, the lines after them still read.
TEST(Document, PassesOverLinesItCannotRead) {
  // The first three have good labels and a value parse_fixed refuses: no digit, a stray letter, a
  // 13th digit. They add a row without a value. The others are refused by split_sample or by the
  // label checks in device_row, and add none. In the last one the escaped quote stays inside the
  // path label, where parse_path stops at the backslash.
  const char* bad[] = {
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} NaN",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} 1e3",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} 99999999999999",
      "sensorpoll_flood_raw{port=\"1\",path=\"0\",position=\"1\",kind=\"flood\"} 5",
      "sensorpoll_flood_raw{port=\"1\",path=\"1.\",position=\"1\",kind=\"flood\"} 5",
      "sensorpoll_flood_raw{port=\"1\",path=\"256\",position=\"1\",kind=\"flood\"} 5",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"0\",kind=\"flood\"} 5",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"water\"} 5",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\" 5",
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"}",
      ("sensorpoll_flood_raw{port=\"1\",path=\"1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1\",position="
       "\"1\","
       "kind=\"flood\"} 5"),
      "sensorpoll_flood_raw{path=\"1\\\"\",position=\"1\",kind=\"flood\"} 5",
  };
  for (const char* line : bad) {
    // The bad line comes first, so both lines after it show that reading goes on. The last has no
    // line end and is read only by document_end.
    const Document document =
        parsed(std::string(line) + "\nsensorpoll_pass_completed 1\nsensorpoll_unknown_devices 3");
    EXPECT_TRUE(document.present) << line;
    EXPECT_EQ(document.unknown_devices, 3u) << line;
    // Either result is right: no row when the labels were refused, or a row without a value when
    // only the number was.
    EXPECT_TRUE(document.row_count == 0 || !document.rows[0].has_value) << line;
  }
  // The labels are good, so reading just the first kMaxLine bytes would still add a row, with its
  // value refused for the trailing spaces. No row at all shows that the line was dropped whole.
  const std::string overlong =
      "sensorpoll_flood_raw{port=\"1\",path=\"1\",position=\"1\",kind=\"flood\"} 5" +
      std::string(kMaxLine, ' ') + "\nsensorpoll_pass_completed 1\n";
  EXPECT_EQ(parsed(overlong).row_count, 0);
}

// More devices than the table holds: the first kMaxRows that the document names are kept, the
// rest counted.
TEST(Document, DevicesPastTheTableAreCounted) {
  // 300 devices with one line each, in index order. The table takes the 150 of path "1" and the
  // first 106 of path "2", which makes 256.
  std::string text;
  for (int port = 1; port <= 2; ++port)
    for (int position = 1; position <= 150; ++position)
      text += "sensorpoll_device_read_complete{port=\"1\",path=\"" + std::to_string(port) +
              "\",position=\"" + std::to_string(position) + "\",kind=\"flood\"} 0\n";
  text += "sensorpoll_pass_completed 0\n";
  const Document document = parsed(text);
  EXPECT_EQ(document.row_count, kMaxRows);
  // Each device left out has a single line here, so the count is 300 - 256 = 44.
  EXPECT_EQ(document.rows_left_out, 300 - kMaxRows);
}

}  // namespace
