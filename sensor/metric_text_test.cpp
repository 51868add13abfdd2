// The metrics document's text pieces: plain label values and the numbers, whose text must be the
// same on every C library. The humidity ratio is checked against glibc's own "%f" text of
// the same value, moved two decimal places.
#include <string>

#include <gtest/gtest.h>

#include "expected_metrics.h"
#include "humidity.h"
#include "metric_text.h"
#include "temperature.h"

namespace {

template <typename Put>
std::string text_of(Put put) {
  char storage[128];
  Text text;
  text_start(text, storage, sizeof storage);
  put(text);
  return std::string(storage, text.next);
}

TEST(MetricText, PlainLabelValues) {
  const std::pair<const char*, bool> cases[] = {
      {"2.1.3", true}, {"serial_error", true}, {"", true},
      {"a\"b", false}, {"back\\slash", false}, {"two\nlines", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_label_value(c.first), c.second) << c.first;
}

TEST(MetricText, Integers) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"}, {-1, "-1"}, {65535, "65535"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(text_of([&](Text& t) { put_int(t, c.first); }), c.second);
}

TEST(MetricText, TemperatureSixteenths) {
  struct Case {
    uint8_t low, high;
    const char* text;
  };
  const Case cases[] = {
      {0x91, 0x01, "25.0625"},   {0x08, 0x00, "0.5"},      {0x00, 0x00, "0"},
      {0x50, 0x05, "85"},        {0xFF, 0x07, "127.9375"}, {0xF8, 0xFF, "-0.5"},
      {0xFF, 0xFF, "-0.0625"},   {0x6F, 0xFE, "-25.0625"}, {0x90, 0xFC, "-55"},
      {0x01, 0x80, "-127.9375"}, {0x00, 0x80, "-0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of([&](Text& t) { put_sixteenths(t, convert_temp(c.low, c.high)); }), c.text);
  }
  // Every register: the text reads back as the very value.
  for (int raw = 0; raw < 65536; ++raw) {
    float value = convert_temp(raw & 0xFF, raw >> 8);
    std::string text = text_of([&](Text& t) { put_sixteenths(t, value); });
    ASSERT_EQ(std::stof(text), value) << raw << " " << text;
  }
}

TEST(MetricText, HumidityRatioFromTheReportText) {
  const std::pair<float, const char*> cases[] = {
      {54.762741f, "0.54762741"},
      {-0.020870f, "-0.0002087"},
      {133.178497f, "1.33178497"},
      {-23.806471f, "-0.23806471"},
      {100.0f, "1"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1e-9f, "0"},
      {-1e-9f, "-0"},
      // Exact ties at the sixth decimal, rounded to even as glibc rounds them.
      {65536.0078125f, "655.36007812"},
      {65536.0234375f, "655.36023438"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of([&](Text& t) { put_percent_as_ratio(t, c.first); }), c.second) << c.first;
    EXPECT_EQ(testsupport::ratio_text(c.first), c.second) << c.first;
  }
  // Every count at temperatures across the range.
  for (float temperature : {-127.9375f, -10.0f, 0.0f, 25.0f, 85.0f, 127.9375f}) {
    for (int count = 0; count < 65536; ++count) {
      float percent = convert_humid(count & 0xFF, count >> 8, temperature);
      ASSERT_EQ(text_of([&](Text& t) { put_percent_as_ratio(t, percent); }),
                testsupport::ratio_text(percent))
          << count << " at " << temperature;
    }
  }
}

TEST(MetricText, Seconds) {
  EXPECT_EQ(text_of([](Text& t) { put_seconds(t, 12, 345678901); }), "12.345678");
  EXPECT_EQ(text_of([](Text& t) { put_seconds(t, 1766000000, 5000); }), "1766000000.000005");
  EXPECT_EQ(text_of([](Text& t) { put_seconds(t, 0, 0); }), "0.000000");
  EXPECT_EQ(text_of([](Text& t) { put_seconds(t, 4294967295u, 999999999); }), "4294967295.999999");
}

// A 64-bit clock: before 1970 and past 2106, where 32 bits wrap.
TEST(MetricText, SecondsOutsideThirtyTwoBits) {
  const struct {
    int64_t seconds;
    long nanoseconds;
    const char* text;
  } kReadings[] = {
      {-61, 210000000, "-60.790000"},  // 1969-12-31 23:58:59.21
      {-60, 0, "-60.000000"},
      {-1, 999999999, "-0.000000"},
      {-1, 1, "-0.999999"},
      {4294967296, 0, "4294967296.000000"},
      {2208988800, 500000, "2208988800.000500"},         // 2040-01-01
      {253402300799, 999999000, "253402300799.999999"},  // 9999-12-31 23:59:59
      {INT64_MAX, 0, "9223372036854775807.000000"},
      {INT64_MIN, 0, "-9223372036854775808.000000"},
  };
  for (const auto& r : kReadings)
    EXPECT_EQ(text_of([&](Text& t) { put_seconds(t, r.seconds, r.nanoseconds); }), r.text)
        << r.seconds;
}

TEST(MetricText, PiecesFollowOneAnother) {
  EXPECT_EQ(text_of([](Text& t) {
              put(t, "a");
              put_unsigned(t, 7, 3);
              put(t, "", 0);
              put_int(t, -12);
            }),
            "a007-12");
}

// Room is refused once a piece might not fit, and from then on: a text with a line left out
// is never taken for whole.
TEST(MetricText, RoomRefusedStaysRefused) {
  char storage[8];
  Text text;
  text_start(text, storage, sizeof storage);
  EXPECT_TRUE(text_room(text, 8));
  put(text, "abcde");
  EXPECT_TRUE(text_room(text, 3));
  EXPECT_FALSE(text_room(text, 4));
  EXPECT_TRUE(text.full);
  EXPECT_FALSE(text_room(text, 0));
  EXPECT_EQ(std::string(storage, text.next), "abcde");
}

}  // namespace
