// End-to-end checks of the serving of the line: the report of requests, settings and bytes,
// pending input, cut and garbage replies, the reply's bytes, pacing, and the end of a run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sensorsim_fixture.h"

namespace sensorsim_test {
namespace {

struct LogCase {
  const char* name;
  Args options;
  const char* script;
  Args actions;
  const char* out;  // the probe's output
  std::string log;
};

class SensorsimLog : public Sensorsim, public testing::WithParamInterface<LogCase> {};

TEST_P(SensorsimLog, RecordsRequestsSettingsAndEveryByteReceived) {
  const LogCase& c = GetParam();
  Args args = concat(c.options, {"--log", path("log"), script(c.script), "--"});
  Outcome r = sim(concat(args, probe(kDefaultDevice, c.actions)));
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(path("log")), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorsimLog,
    testing::Values(LogCase{"UntouchedLine",
                            {},
                            "41 42\n",
                            {"send", "52", "recv", "2", "5"},
                            "41 42\n",
                            "request 1\n" + kUntouchedSettings + "received 52\nexit 0\n"},
                    LogCase{"ReaderSettingsAndOtherBytes",
                            {},
                            "41\n",
                            {"reader", "send", "52", "recv", "1", "5", "send", "00ff0a"},
                            "41\n",
                            "request 1\n" + kReaderSettings + "received 52 00 ff 0a\nexit 0\n"},
                    // Left in the wrong settings, the line echoes the reply back: the log shows it,
                    // with CR turned into NL on input and NL into CR NL on output.
                    LogCase{"WrongSettingsEchoTheReply",
                            {"--wrong-settings"},
                            "\"AB\" 0d\n",
                            {"send", "52", "recv", "3", "5"},
                            "41 42 0a\n",
                            "request 1\n" + kWrongSettings + "received 52 41 42 0d 0a\nexit 0\n"},
                    LogCase{
                        "EveryRequestReplaysTheScript",
                        {},
                        "41\n42\n",
                        {"reader", "send", "52", "recv", "2", "5", "send", "52", "recv", "2", "5"},
                        "41 42\n41 42\n",
                        "request 1\n" + kReaderSettings + "request 2\n" + kReaderSettings +
                            "received 52 52\nexit 0\n"},
                    LogCase{"SilentAnswersNoLaterRequest",
                            {},
                            "41\nsilent\n42\n",
                            {"send", "52", "recv", "2", "0.5", "send", "52", "recv", "1", "0.5"},
                            "41\n\n",
                            "request 1\n" + kUntouchedSettings + "request 2\n" +
                                kUntouchedSettings + "received 52 52\nexit 0\n"}),
    [](const testing::TestParamInfo<LogCase>& info) { return info.param.name; });

TEST_F(Sensorsim, PendingBytesWaitInTheInputUntilFlushed) {
  Args args{"--pending", "01 02 \"TH\" 00", script("41\n"), "--"};
  Outcome r = sim(concat(args, probe(kDefaultDevice, {"pending", "recv", "5", "1", "pending"})));
  EXPECT_EQ(r.out, "pending 5\n01 02 54 48 00\npending 0\n");
  EXPECT_EQ(r.status, 0);
  r = sim(concat(args, probe(kDefaultDevice, {"pending", "flush", "pending"})));
  EXPECT_EQ(r.out, "pending 5\npending 0\n");
  // With the wrong settings too, a reader's own flush takes them away.
  r = sim(concat({"--wrong-settings", "--pending", "ff 0d 0a 11 13"},
                 concat({script("41\n"), "--"}, probe(kDefaultDevice, {"reader", "pending", "send",
                                                                       "52", "recv", "1", "5"}))));
  EXPECT_EQ(r.out, "pending 0\n41\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Sensorsim, ACutReplyStopsAndTheControllerFallsSilent) {
  // The first 7 bytes of the example, then nothing: not the rest, and no second reply.
  Outcome r = sim(concat({"--cut", "7", "--log", path("log"), example("example.reply"), "--"},
                         probe(kDefaultDevice, {"reader", "send", "52", "recv", "28", "1.5", "send",
                                                "52", "recv", "28", "1.5"})));
  EXPECT_EQ(r.out, std::string(kExampleBytes, 20) + "\n\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kReaderSettings + "request 2\n" +
                                        kReaderSettings + "received 52 52\nexit 0\n");
}

TEST_F(Sensorsim, GarbageIsTheSameBytesForTheSameSeed) {
  // SplitMix64 from seed 0 starts with 0xe220a8397b1dcdaf, sent low byte first.
  Outcome r = sim({"--garbage", "10", "--seed", "0", "--rate", "0", "--",
                   testsupport::tool_path("SENSORSIM_PROBE"), kDefaultDevice, "reader", "send",
                   "52", "recv", "10", "1"});
  EXPECT_EQ(r.out, "af cd 1d 7b 39 a8 20 e2 f4 65\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // What goes out on the line is what --print-reply shows; --cut applies to garbage too.
  r = sim({"--print-reply", "--garbage", "10", "--seed", "0", "--cut", "4"});
  EXPECT_EQ(r.out, "\xaf\xcd\x1d\x7b");
  EXPECT_EQ(r.status, 0);
  Outcome a = sim({"--print-reply", "--garbage", "4096", "--seed", "99"});
  Outcome b = sim({"--print-reply", "--garbage", "4096", "--seed", "99"});
  Outcome other = sim({"--print-reply", "--garbage", "4096"});
  EXPECT_EQ(a.out.size(), 4096u);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, other.out);
}

TEST_F(Sensorsim, PrintReplyWritesTheScriptsBytesWithoutPacing) {
  Outcome r = sim({"--print-reply", script("rate 300\n41 42\npause 9\nburst 43 44\nsilent\n45\n")});
  EXPECT_EQ(r.out, "ABCD");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.seconds, 5);
  r = sim({"--print-reply", "--cut", "17", example("example.reply")});
  EXPECT_EQ(r.out,
            std::string("\x01\x02TH\x00\x91\x01\x4b\x46\x7f\xff\x0f\x10\x56\x00\x02\x02", 17));
}

// Timing is the behaviour here; the bounds are wide sanity bounds.
TEST_F(Sensorsim, PacingSpreadsTheReplyAtTheRate) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "55 ";
  const std::string reply = script(thousand + "\n");
  Args actions{"reader", "send", "52", "recv", "1000", "5", "elapsed"};
  // 1000 bytes of 10 bits at 9600 baud: 1.04 s.
  Outcome r = sim(concat({"--rate", "9600", reply, "--"}, probe(kDefaultDevice, actions)));
  ASSERT_EQ(r.status, 0) << r.err;
  int slow_ms = std::stoi(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1));
  EXPECT_GE(slow_ms, 900);
  EXPECT_LT(slow_ms, 10000);
  // The same at the default 115200 baud: 87 ms.
  r = sim(concat({reply, "--"}, probe(kDefaultDevice, actions)));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(std::stoi(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1)), 900);
  // A script's own rate: 2 bytes, a burst of 4 in one write, 2 bytes, at 5 bytes a second
  // (a gap of 200 ms, which a loaded machine's scheduling does not close).
  r = sim(concat({script("rate 50\n\"AB\"\nburst \"CDEF\"\n\"GH\"\n"), "--"},
                 probe(kDefaultDevice, {"send", "52", "chunks", "8", "5"})));
  EXPECT_EQ(r.out, "1 1 4 1 1\n");
  // A pause delays what follows it.
  r = sim(concat({script("41\npause 1\n42\n"), "--"},
                 probe(kDefaultDevice, {"send", "52", "recv", "2", "5", "elapsed"})));
  ASSERT_EQ(r.out.substr(0, 6), "41 42\n");
  int paused_ms = std::stoi(r.out.substr(6));
  EXPECT_GE(paused_ms, 900);
  EXPECT_LT(paused_ms, 10000);
}

TEST_F(Sensorsim, TheRunEndsWhenTheCommandEndsEvenInTheMiddleOfAReply) {
  Outcome r = sim(concat({"--log", path("log"), script("41\npause 60\n42\n"), "--"},
                         probe(kDefaultDevice, {"send", "52", "recv", "1", "5"})));
  EXPECT_EQ(r.out, "41\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.seconds, 30);
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kUntouchedSettings + "received 52\nexit 0\n");
}

}  // namespace
}  // namespace sensorsim_test
