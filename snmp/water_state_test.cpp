// The trap check's state text: what is written is read back, lines that are no entry passed over.
#include "water_state.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

DevicePlace place(const char* path, uint8_t position) {
  DevicePlace place{};
  EXPECT_TRUE(parse_path(path, strlen(path), &place));
  place.position = position;
  return place;
}

TEST(WaterState, WrittenTextReadsBack) {
  static WaterState state, again;
  state.count = 0;
  ASSERT_TRUE(set_water(&state, place("2.1", 1), true));
  ASSERT_TRUE(set_water(&state, place("1", 3), false));
  ASSERT_TRUE(set_water(&state, place("2.1", 1), false));
  static char text[kMaxWaterText];
  const std::string written(text, format_water_state(state, text));
  EXPECT_EQ(written, "2.1 1 dry\n1 3 dry\n");
  parse_water_state(written.data(), written.size(), &again);
  ASSERT_EQ(again.count, 2);
  EXPECT_FALSE(find_water(&again, place("2.1", 1))->wet);
  EXPECT_EQ(find_water(&again, place("2.2", 1)), nullptr);
}

TEST(WaterState, PassesOverWhatIsNoEntry) {
  static WaterState state;
  const std::string text =
      "2.1 1 wet\n2.1 1 damp\n0 1 wet\n1 0 wet\n1 256 wet\n1 1wet\n1 1 wet \n\n" +
      std::string(500, '1') + " 1 wet\n1 2 wet";
  parse_water_state(text.data(), text.size(), &state);
  ASSERT_EQ(state.count, 1);
  EXPECT_TRUE(find_water(&state, place("2.1", 1))->wet);
}

TEST(WaterState, FullStateTakesNoMore) {
  static WaterState state;
  state.count = 0;
  for (int i = 0; i < kMaxRows; ++i)
    ASSERT_TRUE(set_water(&state, place(std::to_string(i % 255 + 1).c_str(), i / 255 + 1), true));
  EXPECT_FALSE(set_water(&state, place("9", 9), true));
  EXPECT_TRUE(set_water(&state, place("1", 1), false));
}

}  // namespace
