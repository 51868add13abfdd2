// End-to-end checks of sensorsim: the real program, run with small commands and a line probe.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace {

using testsupport::Outcome;
using Args = std::vector<std::string>;

using testsupport::kReaderSettings;
using testsupport::read_file;
using testsupport::write_file;

const std::string kUntouchedSettings =
    "settings ispeed 9600 ospeed 9600 iflag 0 oflag 0 cflag CS8|CREAD lflag 0 vmin 1 vtime 0\n";
const std::string kWrongSettings =
    "settings ispeed 9600 ospeed 9600 iflag ISTRIP|INLCR|ICRNL|IXON|IXOFF oflag OPOST|ONLCR "
    "cflag CS8|CSTOPB|CREAD lflag ICANON|ECHO vmin 1 vtime 0\n";
const char kExampleBytes[] =
    "01 02 54 48 00 91 01 4b 46 7f ff 0f 10 56 00 02 02 01 53 02 01 01 46 00 00 02 02 00";

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class Sensorsim : public testsupport::ScratchTest {
 protected:
  std::string script(const std::string& text) const { return file("reply", text); }

  static std::string example(const char* name) {
    return testsupport::tool_path("SENSORSIM_EXAMPLES") + "/" + name;
  }

  static Outcome sim(const Args& args, const std::string& input = {}) {
    Args argv{testsupport::tool_path("SENSORSIM")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, input);
  }

  // The probe on `device` doing `actions`, as a command argv.
  static Args probe(const std::string& device, const Args& actions) {
    Args argv{testsupport::tool_path("SENSORSIM_PROBE"), device};
    argv.insert(argv.end(), actions.begin(), actions.end());
    return argv;
  }

  static Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(Sensorsim, CommandFindsTheLineAtTheDefaultDeviceAndTheRealOneIsLeftAlone) {
  // Inside the namespace /dev/ttyS0 is the pseudo-terminal (never the machine's serial port).
  Outcome r = sim(concat({"--log", path("log"), example("example.reply"), "--"},
                         probe("/dev/ttyS0", {"kind", "reader", "send", "52", "recv", "28", "5"})));
  EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kReaderSettings + "received 52\nexit 0\n");
  // Nothing of the namespace shows outside it.
  EXPECT_EQ(read_file("/proc/self/mountinfo").find(" /dev/ttyS0 "), std::string::npos);
}

TEST_F(Sensorsim, AMissingDeviceIsAddedInsideOnlyAndTheRestOfItsDirectoryStillWorks) {
  const std::string device = "/dev/ttySIMTEST" + std::to_string(getpid());
  ASSERT_FALSE(exists(device));
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  const std::string command =
      probe_path + " " + device + " kind reader send 52 recv 28 5 && test -c " + device +
      " && test -c /dev/null && echo discarded >/dev/null && test -c /dev/pts/ptmx" +
      " && test -L /dev/fd && test -d /dev/shm && ls -A /dev";
  Outcome r = sim({"--device", device, example("example.reply"), "--", "sh", "-c", command});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  std::set<std::string> expected = entries("/dev");
  expected.insert(device.substr(5));
  std::string listing;
  for (const std::string& name : expected) listing += name + "\n";
  EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n" + listing);
  EXPECT_FALSE(exists(device));
}

TEST_F(Sensorsim, WithoutRootAUserNamespaceServesOrTheRefusalIsOneLine) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to become another user";
  const Args as_nobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const std::string sim_path = testsupport::tool_path("SENSORSIM");
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  const std::string reply = example("example.reply");
  Outcome access = testsupport::run(concat(
      as_nobody,
      {"sh", "-c", "test -x " + sim_path + " && test -x " + probe_path + " && test -r " + reply}));
  if (access.status != 0)
    GTEST_SKIP() << "the programs under test are out of reach of nobody";
  Outcome r = testsupport::run(concat(
      as_nobody, concat({sim_path, reply, "--"},
                        probe("/dev/ttyS0", {"kind", "reader", "send", "52", "recv", "28", "5"}))));
  if (r.status == 1) {
    // A machine that allows no user namespaces: one line, and nothing ran.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("sensorsim: cannot create a private mount namespace (", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with("); use --link PATH\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Sensorsim, ADeviceThatCannotBeAddedIsASetupFailureAndNothingRuns) {
  Outcome r = sim(
      {"--device", "/nonexistent-sensorsim-dir/tty", script("41\n"), "--", "touch", path("ran")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "sensorsim: cannot add /nonexistent-sensorsim-dir/tty: /nonexistent-sensorsim-dir is "
            "not a directory\n");
  EXPECT_FALSE(exists(path("ran")));
}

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
  Outcome r = sim(concat(args, probe("/dev/ttyS0", c.actions)));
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
  Outcome r = sim(concat(args, probe("/dev/ttyS0", {"pending", "recv", "5", "1", "pending"})));
  EXPECT_EQ(r.out, "pending 5\n01 02 54 48 00\npending 0\n");
  EXPECT_EQ(r.status, 0);
  r = sim(concat(args, probe("/dev/ttyS0", {"pending", "flush", "pending"})));
  EXPECT_EQ(r.out, "pending 5\npending 0\n");
  // With the wrong settings too, a reader's own flush takes them away.
  r = sim(concat({"--wrong-settings", "--pending", "ff 0d 0a 11 13"},
                 concat({script("41\n"), "--"}, probe("/dev/ttyS0", {"reader", "pending", "send",
                                                                     "52", "recv", "1", "5"}))));
  EXPECT_EQ(r.out, "pending 0\n41\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

struct PassCase {
  const char* name;
  Args command;
  std::string input;
  std::string out, err;
  int status;
};

class SensorsimPassThrough : public Sensorsim, public testing::WithParamInterface<PassCase> {};

TEST_P(SensorsimPassThrough, StreamsAndExitStatusAreTheCommands) {
  const PassCase& c = GetParam();
  Outcome r = sim(concat({script("41\n"), "--"}, c.command), c.input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorsimPassThrough,
    testing::Values(
        PassCase{
            "Streams", {"sh", "-c", "echo out; printf 'err' >&2; exit 0"}, "", "out\n", "err", 0},
        PassCase{"Input", {"cat"}, "hello\nworld", "hello\nworld", "", 0},
        PassCase{"Status", {"sh", "-c", "exit 3"}, "", "", "", 3},
        PassCase{"Status255", {"sh", "-c", "exit 255"}, "", "", "", 255},
        PassCase{"Terminated", {"sh", "-c", "kill -TERM $$"}, "", "", "", 128 + 15},
        PassCase{"Killed", {"sh", "-c", "kill -KILL $$"}, "", "", "", 128 + 9},
        PassCase{
            "Arguments", {"printf", "[%s]", "a b", "", "--", "-h"}, "", "[a b][][--][-h]", "", 0},
        PassCase{"NotFound",
                 {"/nonexistent/command"},
                 "",
                 "",
                 "sensorsim: cannot run /nonexistent/command: No such file or directory\n",
                 127}),
    [](const testing::TestParamInfo<PassCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  Args args;           // "@" stands for the test's folder
  std::string script;  // written to @/reply
  std::string err;
};

// Refused scripts, and two refused command lines (the others are in options_test.cpp): each
// exits with status 2, one line, and nothing run.
class SensorsimRefuses : public Sensorsim, public testing::WithParamInterface<RefusedCase> {};

TEST_P(SensorsimRefuses, WithStatus2AndOneLineAndRunsNothing) {
  const RefusedCase& c = GetParam();
  script(c.script);
  Args args;
  auto expand = [this](std::string text) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir());
    return text;
  };
  for (const std::string& a : c.args) args.push_back(expand(a));
  Outcome r = sim(concat(args, {"touch", path("ran")}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, expand(c.err));
  EXPECT_FALSE(exists(path("ran")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorsimRefuses,
    testing::Values(
        RefusedCase{"BadByte",
                    {"@/reply", "--"},
                    "# header\n01 02\n01 zz\n",
                    "sensorsim: @/reply:3: bad byte 'zz' (two hex digits, 0xNN or a quoted "
                    "string expected)\n"},
        RefusedCase{"UnterminatedQuote",
                    {"@/reply", "--"},
                    "\"TH\n",
                    "sensorsim: @/reply:1: unterminated quoted string\n"},
        RefusedCase{"UnknownDirective",
                    {"@/reply", "--"},
                    "01\n\nsleep 1\n",
                    "sensorsim: @/reply:3: unknown directive 'sleep'\n"},
        RefusedCase{"NegativePause",
                    {"@/reply", "--"},
                    "pause -1\n",
                    "sensorsim: @/reply:1: pause: negative number of seconds '-1'\n"},
        RefusedCase{"MissingScript",
                    {"@/none", "--"},
                    "",
                    "sensorsim: @/none: No such file or directory\n"},
        RefusedCase{
            "NoCommand",
            {"@/reply"},
            "",
            "sensorsim: unexpected argument 'touch' (is '--' missing before the command?)\n"},
        RefusedCase{"UnknownOption",
                    {"--speed", "9600", "@/reply", "--"},
                    "",
                    "sensorsim: unknown option '--speed' (see sensorsim --help)\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(Sensorsim, ACutReplyStopsAndTheControllerFallsSilent) {
  // The first 7 bytes of the example, then nothing: not the rest, and no second reply.
  Outcome r = sim(concat({"--cut", "7", "--log", path("log"), example("example.reply"), "--"},
                         probe("/dev/ttyS0", {"reader", "send", "52", "recv", "28", "1.5", "send",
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
                   testsupport::tool_path("SENSORSIM_PROBE"), "/dev/ttyS0", "reader", "send", "52",
                   "recv", "10", "1"});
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

TEST_F(Sensorsim, TheShippedExamplesAreGoodScripts) {
  for (const char* name : {"example.reply", "all-devices.reply"}) {
    Outcome r = sim({example(name), "--", "true"});
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(r.status, 0) << name;
  }
}

// The refusals of the command line are options_test.cpp's; here the help that it asks for.
TEST_F(Sensorsim, Help) {
  Outcome r = sim({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("usage: sensorsim [options] SCRIPT -- COMMAND [ARG...]\n", 0), 0u);
}

TEST_F(Sensorsim, LinkModeServesThroughASymbolicLinkAndRemovesIt) {
  const std::string link = path("line");
  symlink("/nonexistent-old-target", link.c_str());  // a stale link is replaced
  Outcome r = sim(concat({"--link", link, example("example.reply"), "--"},
                         probe(link, {"kind", "reader", "send", "52", "recv", "28", "5"})));
  EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(exists(link));

  r = sim({"--link", link, script("41\n"), "--", "test", "-L", link});
  EXPECT_EQ(r.status, 0);
}

TEST_F(Sensorsim, LinkModeWithoutCommandServesUntilTerminated) {
  const std::string link = path("line");
  const std::string sim_path = testsupport::tool_path("SENSORSIM");
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  const std::string command =
      sim_path + " --log " + path("log") + " --link " + link + " " + script("41 42\n") +
      " & pid=$!; while [ ! -L " + link + " ]; do sleep 0.01; done; " + probe_path + " " + link +
      " send 52 recv 2 5; kill $pid; wait $pid; echo status $?; test -e " + link + " || echo gone";
  Outcome r = testsupport::run({"sh", "-c", command});
  EXPECT_EQ(r.out, "41 42\nstatus 0\ngone\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kUntouchedSettings + "received 52\nexit 0\n");
}

TEST_F(Sensorsim, LinkModeRefusesToReplaceAFile) {
  const std::string file = path("file");
  write_file(file, "keep");
  Outcome r = sim({"--link", file, script("41\n"), "--", "touch", path("ran")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sensorsim: " + file + " exists and is not a symbolic link\n");
  EXPECT_EQ(read_file(file), "keep");
  EXPECT_FALSE(exists(path("ran")));
}

// Timing is the behaviour here; the bounds are wide sanity bounds.
TEST_F(Sensorsim, PacingSpreadsTheReplyAtTheRate) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "55 ";
  const std::string reply = script(thousand + "\n");
  Args actions{"reader", "send", "52", "recv", "1000", "5", "elapsed"};
  // 1000 bytes of 10 bits at 9600 baud: 1.04 s.
  Outcome r = sim(concat({"--rate", "9600", reply, "--"}, probe("/dev/ttyS0", actions)));
  ASSERT_EQ(r.status, 0) << r.err;
  int slow_ms = std::stoi(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1));
  EXPECT_GE(slow_ms, 900);
  EXPECT_LT(slow_ms, 10000);
  // The same at the default 115200 baud: 87 ms.
  r = sim(concat({reply, "--"}, probe("/dev/ttyS0", actions)));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(std::stoi(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1)), 900);
  // A script's own rate: 2 bytes, a burst of 4 in one write, 2 bytes, at 20 bytes a second.
  r = sim(concat({script("rate 200\n\"AB\"\nburst \"CDEF\"\n\"GH\"\n"), "--"},
                 probe("/dev/ttyS0", {"send", "52", "chunks", "8", "5"})));
  EXPECT_EQ(r.out, "1 1 4 1 1\n");
  // A pause delays what follows it.
  r = sim(concat({script("41\npause 1\n42\n"), "--"},
                 probe("/dev/ttyS0", {"send", "52", "recv", "2", "5", "elapsed"})));
  ASSERT_EQ(r.out.substr(0, 6), "41 42\n");
  int paused_ms = std::stoi(r.out.substr(6));
  EXPECT_GE(paused_ms, 900);
  EXPECT_LT(paused_ms, 10000);
}

TEST_F(Sensorsim, TheRunEndsWhenTheCommandEndsEvenInTheMiddleOfAReply) {
  Outcome r = sim(concat({"--log", path("log"), script("41\npause 60\n42\n"), "--"},
                         probe("/dev/ttyS0", {"send", "52", "recv", "1", "5"})));
  EXPECT_EQ(r.out, "41\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.seconds, 30);
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kUntouchedSettings + "received 52\nexit 0\n");
}

}  // namespace
