// Reply pacing: which writes a script makes for one request, and when each is due.
#include "player.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sensorsim {
namespace {

struct Write {
  int64_t when_ns;
  std::string bytes;
  bool operator==(const Write&) const = default;
};

void PrintTo(const Write& write, std::ostream* os) {
  *os << "{" << write.when_ns << ", \"" << write.bytes << "\"}";
}

std::vector<Step> script(const char* text) {
  std::vector<Step> steps;
  ParseError error;
  EXPECT_TRUE(parse_script(text, steps, error)) << error.line << ": " << error.message;
  return steps;
}

// Plays the whole reply as if every write were made exactly when due.
std::vector<Write> play(Player& player, int64_t start_ns) {
  player.start(start_ns);
  std::vector<Write> writes;
  int64_t when;
  std::string_view bytes;
  while (player.next(when, bytes)) {
    writes.push_back({when, std::string(bytes)});
    player.advance(when);
  }
  return writes;
}

// Takes the next write of the reply, made `late_ns` after it was due; {-1, ""} when the reply
// is over.
Write take(Player& player, int64_t late_ns = 0) {
  int64_t when;
  std::string_view bytes;
  if (!player.next(when, bytes))
    return {-1, ""};
  player.advance(when + late_ns);
  return {when, std::string(bytes)};
}

TEST(Player, PacesEachByteOnAnAbsoluteSchedule) {
  auto steps = script("41 42\n43");
  Player player(steps, 115200);
  const int64_t byte = Player::byte_time_ns(115200);
  EXPECT_EQ(byte, 86806);  // 10 bits at 115200 baud
  EXPECT_EQ(play(player, 1000),
            (std::vector<Write>{{1000, "A"}, {1000 + byte, "B"}, {1000 + 2 * byte, "C"}}));
}

TEST(Player, UnpacedLinesGoOutWholeAndBurstsKeepTheSchedule) {
  auto steps = script("41 42\nrate 0\n43 44 45\n46\nrate 1000\n47\nburst 48 49\n4a");
  Player player(steps, 115200);
  const int64_t fast = Player::byte_time_ns(115200), slow = Player::byte_time_ns(1000);
  EXPECT_EQ(slow, 10000000);
  const int64_t t = 2 * fast;  // after the two paced bytes
  EXPECT_EQ(play(player, 0), (std::vector<Write>{{0, "A"},
                                                 {fast, "B"},
                                                 {t, "CDE"},
                                                 {t, "F"},
                                                 {t, "G"},
                                                 {t + slow, "HI"},
                                                 {t + 2 * slow, "J"}}));
}

TEST(Player, PausesDelayTheNextByte) {
  auto steps = script("pause 0.5\n41\npause 1.25\npause 0.25\n42");
  Player player(steps, 1000);
  EXPECT_EQ(
      play(player, 100),
      (std::vector<Write>{{100 + 500000000, "A"}, {100 + 500000000 + 10000000 + 1500000000, "B"}}));
}

TEST(Player, EachRequestStartsFromTheTopAtTheDefaultRate) {
  auto steps = script("rate 0\n41 42");
  Player player(steps, 300);
  EXPECT_EQ(play(player, 0), (std::vector<Write>{{0, "AB"}}));
  // A new request in the middle of a reply abandons it and starts again.
  auto paced = script("41 42 43");
  Player again(paced, 1000);
  again.start(0);
  ASSERT_EQ(take(again), (Write{0, "A"}));
  EXPECT_EQ(play(again, 5), (std::vector<Write>{{5, "A"}, {10000005, "B"}, {20000005, "C"}}));
}

TEST(Player, SilentEndsThisReplyAndEveryLaterOne) {
  auto steps = script("41\nsilent\n42");
  Player player(steps, 0);
  EXPECT_FALSE(player.silenced());
  EXPECT_EQ(play(player, 0), (std::vector<Write>{{0, "A"}}));
  EXPECT_TRUE(player.silenced());
  EXPECT_EQ(play(player, 50), std::vector<Write>{});
}

TEST(Player, ALateWriteRestartsTheScheduleInsteadOfRushing) {
  auto steps = script("41 42 43");
  Player player(steps, 1000);
  player.start(0);
  EXPECT_EQ(take(player, 1000000), (Write{0, "A"}));  // 1 ms late: the schedule holds
  // Made at 3 s, far later than due: the next byte follows one byte time after it.
  EXPECT_EQ(take(player, 3000000000 - 10000000), (Write{10000000, "B"}));
  EXPECT_EQ(take(player), (Write{3010000000, "C"}));
}

struct CutCase {
  const char* script;
  long baud;
  size_t cut;
  std::vector<std::string> writes;  // what the reply sends
  bool silenced;                    // whether the cut left the controller silent
};

class PlayerCut : public testing::TestWithParam<CutCase> {};

TEST_P(PlayerCut, StopsTheReplyAfterItsFirstBytes) {
  const CutCase& c = GetParam();
  auto steps = script(c.script);
  Player player(steps, c.baud);
  player.cut_after(c.cut);
  std::vector<std::string> writes;
  for (const Write& write : play(player, 0)) writes.push_back(write.bytes);
  EXPECT_EQ(writes, c.writes);
  EXPECT_EQ(player.silenced(), c.silenced);
  if (c.silenced) {
    EXPECT_EQ(play(player, 100), std::vector<Write>{});  // no later request is answered
  } else {
    EXPECT_EQ(play(player, 100).size(), c.writes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerCut,
    testing::Values(
        // Paced bytes, a byte at a time; the pause before the rest does not delay the cut.
        CutCase{"41 42\npause 5\n43 44", 1000, 3, {"A", "B", "C"}, true},
        CutCase{"41 42 43", 1000, 0, {}, true},
        // Unpaced lines and bursts are cut inside the write.
        CutCase{"41 42 43\n44", 0, 2, {"AB"}, true},
        CutCase{"41\nburst 42 43 44\n45", 1000, 3, {"A", "BC"}, true},
        // A reply that is not longer than the cut goes out whole, and later ones are answered.
        CutCase{"41 42\npause 1", 1000, 2, {"A", "B"}, false},
        CutCase{"41 42", 0, 10, {"AB"}, false},
        // A silent step before the cut is silent as ever.
        CutCase{"41\nsilent\n42 43", 1000, 2, {"A"}, true}));

TEST(Player, TheCutCountsFromTheStartOfEachReply) {
  // A request in the middle of a reply starts a new one, with the whole cut again.
  auto steps = script("41 42 43 44");
  Player player(steps, 1000);
  player.cut_after(3);
  player.start(0);
  ASSERT_EQ(take(player).bytes, "A");
  ASSERT_EQ(take(player).bytes, "B");
  std::vector<std::string> writes;
  for (const Write& write : play(player, 50)) writes.push_back(write.bytes);
  EXPECT_EQ(writes, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(player.silenced());
}

}  // namespace
}  // namespace sensorsim
