// The pass_persist conversation, request by request, answered from a document given as text.
#include "pass_persist.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Three devices: a temperature at 1/1, a humidity at 1/2 whose read is incomplete and so has no
// value, and a flood count at 2.1/1. The cases below expect 25.0625 as 250625, the duration of
// 0.150230 s as 150 ms and the timestamp without its fraction.
constexpr char kDocument[] =
    "sensorpoll_temperature_celsius{port=\"1\",path=\"1\",position=\"1\",kind=\"temperature\"} "
    "25.0625\n"
    "sensorpoll_flood_raw{port=\"2\",path=\"2.1\",position=\"1\",kind=\"flood\"} 800\n"
    "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"1\",kind=\"temperature\"} 1\n"
    "sensorpoll_device_read_complete{port=\"1\",path=\"1\",position=\"2\",kind=\"humidity\"} 0\n"
    "sensorpoll_device_read_complete{port=\"2\",path=\"2.1\",position=\"1\",kind=\"flood\"} 1\n"
    "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"1\",kind=\"temperature\","
    "outcome=\"complete\"} 9\n"
    "sensorpoll_device_read_bytes{port=\"1\",path=\"1\",position=\"2\",kind=\"humidity\","
    "outcome=\"missing\"} 0\n"
    "sensorpoll_device_read_bytes{port=\"2\",path=\"2.1\",position=\"1\",kind=\"flood\","
    "outcome=\"complete\"} 2\n"
    "sensorpoll_pass_completed 1\n"
    "sensorpoll_pass_duration_seconds 0.150230\n"
    "sensorpoll_pass_timestamp_seconds 1797617399.814993\n";

// Feeds lines to session_line in place of the helper's input loop. The view points at this
// object's own document, so a copy would still answer from the original.
struct Conversation {
  Document document;
  // The age is fixed at 42, which makes the age scalar predictable; with a null wet list each row
  // starts dry.
  View view{&document, kDefaultWater, 42, nullptr};
  // Kept between calls of answers(), so a request may be split over two calls.
  Session session{SessionState::kCommand};
  int views = 0;

  explicit Conversation(const std::string& text) {
    parse_document(text.data(), text.size(), &document);
  }

  // What the helper answers to `lines`, and whether it ended the conversation.
  std::string answers(const std::vector<std::string>& lines, bool* ended = nullptr) {
    std::string out;
    for (const std::string& line : lines) {
      char answer[kMaxAnswer];
      size_t size = 0;
      // Cuts a long line as serve() does: the first kMaxRequestLine bytes are passed on and the
      // flag tells that more followed.
      const bool overlong = line.size() > kMaxRequestLine;
      // A lambda without captures converts to the CurrentView function pointer; the object reaches
      // it through the context argument instead.
      const Step step = session_line(
          &session, line.data(), overlong ? kMaxRequestLine : line.size(), overlong,
          [](void* context) -> const View& {
            auto* self = static_cast<Conversation*>(context);
            ++self->views;
            return self->view;
          },
          this, answer, &size);
      // Lines after the end are left unanswered, as the helper would have returned by then.
      if (step == Step::kEnd) {
        if (ended != nullptr)
          *ended = true;
        break;
      }
      // A line that only opens a request, such as "get", gives kNothing and adds no text.
      if (step == Step::kAnswer)
        out.append(answer, size);
    }
    return out;
  }
};

constexpr char kBase[] = ".1.3.6.1.4.1.32473.1.1";

// Some expected answers trace through several steps. After scalar 12, GETNEXT reaches column 3 of
// the first row, whose index 1.49.1 is the path length, the character "1" and the position. From
// the temperature in column 8 it skips column 9, since the humidity read is incomplete, and lands
// on the flood count in column 10. The flag in column 11 is 1 because 800 reaches the threshold of
// 768. An empty line after "getnext" counts as a bad identifier, not as the end.
TEST(PassPersist, AnswersEachRequestKind) {
  const std::string base = kBase;
  const struct {
    std::vector<std::string> lines;
    std::string answer;
  } cases[] = {
      {{"PING"}, "PONG\n"},
      {{"get", base + ".1.1.0"}, base + ".1.1.0\ninteger\n1\n"},
      {{"get", base + ".1.4.0"}, base + ".1.4.0\ngauge\n150\n"},
      {{"get", base + ".1.5.0"}, base + ".1.5.0\ngauge\n1797617399\n"},
      {{"get", base + ".1.6.0"}, base + ".1.6.0\ninteger\n42\n"},
      {{"get", base + ".1.7.0"}, base + ".1.7.0\ngauge\n3\n"},
      {{"get", base + ".1.10.0"}, base + ".1.10.0\ninteger\n768\n"},
      {{"get", base + ".1.1"}, "NONE\n"},
      {{"get", base + ".1.13.0"}, "NONE\n"},
      {{"getnext", base}, base + ".1.1.0\ninteger\n1\n"},
      {{"getnext", ".1"}, base + ".1.1.0\ninteger\n1\n"},
      {{"getnext", base + ".1.12.0"}, base + ".2.1.3.1.49.1\ngauge\n1\n"},
      // The place, kind and outcome of each row; a value only for a complete read.
      {{"get", base + ".2.1.4.3.50.46.49.1"}, base + ".2.1.4.3.50.46.49.1\nstring\n2.1/1\n"},
      {{"get", base + ".2.1.5.1.49.2"}, base + ".2.1.5.1.49.2\ninteger\n2\n"},
      {{"get", base + ".2.1.6.1.49.2"}, base + ".2.1.6.1.49.2\ninteger\n3\n"},
      {{"get", base + ".2.1.8.1.49.1"}, base + ".2.1.8.1.49.1\ninteger\n250625\n"},
      {{"get", base + ".2.1.9.1.49.2"}, "NONE\n"},
      {{"getnext", base + ".2.1.8.1.49.1"}, base + ".2.1.10.3.50.46.49.1\ninteger\n800\n"},
      {{"get", base + ".2.1.11.3.50.46.49.1"}, base + ".2.1.11.3.50.46.49.1\ninteger\n1\n"},
      {{"getnext", base + ".2.1.11.3.50.46.49.1"}, "NONE\n"},
      {{"getnext", ".2"}, "NONE\n"},
      // SET refused, whatever it sets.
      {{"set", base + ".1.10.0", "integer 5"}, "not-writable\n"},
      {{"set", "junk", "junk"}, "not-writable\n"},
      // Lines that are no command or no identifier: one NONE each, the next request answered.
      {{"GET", "PING"}, "NONE\nPONG\n"},
      {{"get", "1.3.6.x", "PING"}, "NONE\nPONG\n"},
      {{"getnext", "", "PING"}, "NONE\nPONG\n"},
      {{"get", std::string(kMaxRequestLine + 10, '1'), "PING"}, "NONE\nPONG\n"},
      {{std::string(100000, 'g'), "PING"}, "NONE\nPONG\n"},
      {{"PING\r"}, "PONG\n"},
  };
  for (const auto& c : cases) {
    // A fresh conversation for each case keeps a state left by one from changing the next.
    Conversation conversation(kDocument);
    EXPECT_EQ(conversation.answers(c.lines), c.answer) << c.lines[0] << " " << c.lines.back();
  }
}

// The first PING is answered and the one after the empty line is not, so the output is a single
// PONG.
TEST(PassPersist, AnEmptyCommandLineEndsIt) {
  Conversation conversation(kDocument);
  bool ended = false;
  EXPECT_EQ(conversation.answers({"PING", "", "PING"}, &ended), "PONG\n");
  EXPECT_TRUE(ended);
}

// A walk with GETNEXT visits every object once, in order, and ends.
TEST(PassPersist, WalkEnds) {
  Conversation conversation(kDocument);
  std::string oid = kBase;
  int objects = 0;
  for (;;) {
    const std::string answer = conversation.answers({"getnext", oid});
    if (answer == "NONE\n")
      break;
    // The first line of an answer is the identifier found, which becomes the next request.
    const std::string next = answer.substr(0, answer.find('\n'));
    Oid before, after;
    ASSERT_TRUE(parse_oid(oid.data(), oid.size(), &before));
    ASSERT_TRUE(parse_oid(next.data(), next.size(), &after));
    // Strictly rising identifiers rule out both repeats and a walk that circles.
    ASSERT_GT(compare_oid(after, before), 0) << next << " after " << oid;
    oid = next;
    // The walk should find 30 objects, so this bound stops one that would not end.
    ASSERT_LT(++objects, 100);
  }
  // 12 scalars; 3 rows of port, place, kind, outcome and bytes; 2 values and the water flag.
  EXPECT_EQ(objects, 12 + 3 * 5 + 2 + 1);
}

// No document: nothing at all, every request still answered.
TEST(PassPersist, NoDocumentIsAnEmptySubtree) {
  // Even the scalars that come from the settings or the age are withheld, because find_object
  // checks for the document first.
  Conversation conversation("");
  EXPECT_EQ(conversation.answers({"getnext", ".1", "get", std::string(kBase) + ".1.1.0", "PING"}),
            "NONE\nNONE\nPONG\n");
}

// The water flag by the threshold, and the hysteresis once wet; --below the other way round.
TEST(WaterAfter, ThresholdAndHysteresis) {
  // The limits while wet are 768 - 64 = 704 for this setting and 100 + 10 = 110 for the other.
  // Each is tried at its last wet count and at the first dry one, 703 and 111.
  const WaterSetting above = kDefaultWater;
  const WaterSetting below{100, 10, true};
  const struct {
    const WaterSetting* setting;
    int32_t count;
    bool was_wet, wet;
  } cases[] = {{&above, 767, false, false}, {&above, 768, false, true}, {&above, 704, true, true},
               {&above, 703, true, false},  {&below, 100, false, true}, {&below, 101, false, false},
               {&below, 110, true, true},   {&below, 111, true, false}};
  for (const auto& c : cases)
    EXPECT_EQ(water_after(*c.setting, c.count, c.was_wet), c.wet)
        << c.count << (c.was_wet ? " wet" : " dry");
}

}  // namespace
