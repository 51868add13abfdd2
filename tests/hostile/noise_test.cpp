// Noise on the wire: replies of pseudo-random bytes (a controller with the wrong firmware, or
// none), and real replies with bytes changed on the way. What the reader makes of them is not
// worked out here; every pass must still end cleanly (hostile.h), and both builds, given the
// same bytes, must print the same report apart from what the verbose build adds.
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hostile.h"

namespace hostile {
namespace {

// Runs both builds at once against the same controller options (each pass may wait out the
// watchdog) and checks both passes and their agreement.
void expect_both_builds_agree(const std::vector<std::string>& options) {
  testsupport::Outcome plain, verbose;
  std::thread plain_run([&] { plain = run_reader(kPlain, options); });
  verbose = run_reader(kVerbose, options);
  plain_run.join();
  {
    SCOPED_TRACE("plain");
    expect_clean_end(plain, kPlain);
  }
  {
    SCOPED_TRACE("verbose");
    expect_clean_end(verbose, kVerbose);
  }
  EXPECT_EQ(plain.out, plain_part_of_verbose(verbose.out)) << "verbose report:\n" << verbose.out;
  EXPECT_EQ(plain.status, verbose.status);
  std::printf("status %d, %zu lines of verbose report\n", verbose.status,
              lines_of(verbose.out).size());
}

struct Garbage {
  unsigned seed;
  unsigned size;
};

void PrintTo(const Garbage& g, std::ostream* os) {
  *os << "seed " << g.seed << ", " << g.size << " bytes";
}

class RandomReply : public testing::TestWithParam<Garbage> {};

TEST_P(RandomReply, EndsCleanlyInBothBuildsAlike) {
  // Unpaced: the whole reply is waiting when the reader starts to read.
  expect_both_builds_agree({"--garbage", std::to_string(GetParam().size), "--seed",
                            std::to_string(GetParam().seed), "--rate", "0"});
}

// Short ones that leave the reader waiting for more, and long ones that it stops reading.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomReply,
                         testing::Values(Garbage{1, 16}, Garbage{2, 64}, Garbage{3, 300},
                                         Garbage{8, 500}, Garbage{7, 2048}, Garbage{5, 4000}),
                         [](const auto& info) {
                           return "seed_" + std::to_string(info.param.seed) + "_" +
                                  std::to_string(info.param.size) + "_bytes";
                         });

// A real reply with a few bytes changed at pseudo-random places, the same ones for the same
// seed.
struct Corruption {
  const char* example;  // a reply of sim/examples
  unsigned seed;
  int changes;
};

void PrintTo(const Corruption& c, std::ostream* os) {
  *os << c.example << ", seed " << c.seed << ", " << c.changes << " bytes changed";
}

std::string corrupted(std::string bytes, unsigned seed, int changes) {
  uint64_t state = seed * 0x9e3779b97f4a7c15u + 1;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<unsigned>(state >> 33);
  };
  for (int i = 0; i < changes && !bytes.empty(); ++i) {
    size_t at = next() % bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ (1 + next() % 255));
  }
  return bytes;
}

class NoisyReply : public ScratchTest, public testing::WithParamInterface<Corruption> {};

TEST_P(NoisyReply, EndsCleanlyInBothBuildsAlike) {
  const Corruption& c = GetParam();
  const std::string example = testsupport::tool_path("SENSORSIM_EXAMPLES") + "/" + c.example;
  testsupport::Outcome bytes =
      testsupport::run({testsupport::tool_path("SENSORSIM"), "--print-reply", example});
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  const std::string noisy = corrupted(bytes.out, c.seed, c.changes);
  ASSERT_NE(noisy, bytes.out);
  expect_both_builds_agree({file("reply", reply_script(noisy))});
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, NoisyReply,
    testing::Values(Corruption{"example.reply", 1, 1}, Corruption{"example.reply", 2, 1},
                    Corruption{"example.reply", 3, 3}, Corruption{"all-devices.reply", 4, 1},
                    Corruption{"all-devices.reply", 5, 2}, Corruption{"all-devices.reply", 6, 5}),
    [](const auto& info) {
      std::string name = info.param.example;
      name = name.substr(0, name.find('.'));
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name + "_seed_" + std::to_string(info.param.seed);
    });

}  // namespace
}  // namespace hostile
