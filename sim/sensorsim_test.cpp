// End-to-end checks of sensorsim: the device in the command's namespace, the command's streams
// and exit status, refusals, help. The serving of the line is server_test.cpp's, link mode
// link_test.cpp's.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sensorsim_fixture.h"

namespace sensorsim_test {
namespace {

// Collects names only, without the directory and without "." and "..", which the iterator skips;
// that is the same selection as ls -A makes. The set also gives the names a fixed order for
// building the expected listing.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The 28 bytes asked for are the whole reply in kExampleBytes. The device path is the default one
// on both sides, so the "pty" answer shows that the command met the simulated line there.
TEST_F(Sensorsim, CommandFindsTheLineAtTheDefaultDeviceAndTheRealOneIsLeftAlone) {
  // Inside the namespace the default device is the pseudo-terminal (never the machine's serial
  // port).
  Outcome r =
      sim(concat({"--log", path("log"), example("example.reply"), "--"},
                 probe(kDefaultDevice, {"kind", "reader", "send", "52", "recv", "28", "5"})));
  EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The log ties the run together: one request, the line settings that the probe made, the byte 52
  // it sent, and the command's exit status as the last line.
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kReaderSettings + "received 52\nexit 0\n");
  // Nothing of the namespace shows outside it.
  EXPECT_EQ(read_file("/proc/self/mountinfo").find(" " + kDefaultDevice + " "), std::string::npos);
}

TEST_F(Sensorsim, AMissingDeviceIsAddedInsideOnlyAndTheRestOfItsDirectoryStillWorks) {
  // The process id keeps the name apart from that of another test run at the same time. The check
  // that follows matters: a device already there would make the later checks of its absence
  // outside meaningless.
  const std::string device = "/dev/ttySIMTEST" + std::to_string(getpid());
  ASSERT_FALSE(exists(device));
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  // The parts are joined with &&, so a status of 0 proves that each check passed, and the listing
  // appears only after all of them did.
  const std::string command =
      probe_path + " " + device + " kind reader send 52 recv 28 5 && test -c " + device +
      " && test -c /dev/null && echo discarded >/dev/null && test -c /dev/pts/ptmx" +
      " && test -L /dev/fd && test -d /dev/shm && ls -A /dev";
  Outcome r = sim({"--device", device, example("example.reply"), "--", "sh", "-c", command});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  std::set<std::string> expected = entries("/dev");
  // Position 5 drops "/dev/", leaving the bare name as ls prints it. The expected listing is the
  // outside directory plus this one name, so an entry lost inside the namespace fails the test
  // just as an extra one does.
  expected.insert(device.substr(5));
  std::string listing;
  for (const std::string& name : expected) listing += name + "\n";
  EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n" + listing);
  EXPECT_FALSE(exists(device));
}

// Either outcome is accepted, since the machine decides whether an ordinary user may create
// namespaces; what is checked is that each outcome is complete.
TEST_F(Sensorsim, WithoutRootAUserNamespaceServesOrTheRefusalIsOneLine) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to become another user";
  // The supplementary groups are dropped as well, or the process would keep root's groups and be
  // less of an ordinary user than the ids suggest.
  const Args as_nobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const std::string sim_path = testsupport::tool_path("SENSORSIM");
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  const std::string reply = example("example.reply");
  // Tries the files as that user first, so a build folder closed to others leads to a skip instead
  // of looking like a failure of the simulator.
  Outcome access = testsupport::run(concat(
      as_nobody,
      {"sh", "-c", "test -x " + sim_path + " && test -x " + probe_path + " && test -r " + reply}));
  if (access.status != 0)
    GTEST_SKIP() << "the programs under test are out of reach of nobody";
  Outcome r = testsupport::run(
      concat(as_nobody,
             concat({sim_path, reply, "--"},
                    probe(kDefaultDevice, {"kind", "reader", "send", "52", "recv", "28", "5"}))));
  // Status 1 is the simulator's setup failure. A command that ended with 1 would get here too, but
  // could not pass the checks of the message.
  if (r.status == 1) {
    // A machine that allows no user namespaces: one line, and nothing ran.
    EXPECT_EQ(r.out, "");
    // The reason inside the parentheses comes from the system and is left open; only the text
    // before and after it is fixed. The count of newlines then rules out a second line.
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
  // The command would create the file "ran", so its absence afterwards proves that the command
  // never started. The other tests of refusals use the same sign.
  Outcome r = sim(
      {"--device", "/nonexistent-sensorsim-dir/tty", script("41\n"), "--", "touch", path("ran")});
  // 1 and not 127: the latter is kept for a command that cannot be run, while here the device
  // failed before it.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "sensorsim: cannot add /nonexistent-sensorsim-dir/tty: /nonexistent-sensorsim-dir is "
            "not a directory\n");
  EXPECT_FALSE(exists(path("ran")));
}

// The command is what follows "--", and the input is fed to its standard input. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct PassCase {
  const char* name;
  Args command;
  std::string input;
  std::string out, err;
  int status;
};

// Sensorsim already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class SensorsimPassThrough : public Sensorsim, public testing::WithParamInterface<PassCase> {};

TEST_P(SensorsimPassThrough, StreamsAndExitStatusAreTheCommands) {
  const PassCase& c = GetParam();
  Outcome r = sim(concat({script("41\n"), "--"}, c.command), c.input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

// A command ended by a signal gives 128 plus the signal's number, as in a shell: 143 for TERM, 137
// for KILL. In "Arguments" printf repeats its format for each argument, so the output shows that
// the empty one survives and that a later "--" and "-h" go to the command.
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
  // The file is written for each case, even where the arguments name another one, as in
  // MissingScript, or fail before any script is read.
  script(c.script);
  Args args;
  auto expand = [this](std::string text) {
    // Each round searches from the start and the loop ends when no "@" is left, so the folder's
    // own path must not contain one.
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir());
    return text;
  };
  for (const std::string& a : c.args) args.push_back(expand(a));
  // The cases end in "--" so that touch becomes the command. NoCommand leaves it out on purpose,
  // which turns touch into a surplus argument.
  Outcome r = sim(concat(args, {"touch", path("ran")}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, expand(c.err));
  EXPECT_FALSE(exists(path("ran")));
}

// The simulator puts the path and line before the parser's message, so these cases check the whole
// text a user sees. The NUL case gives its length, 7, because the literal would otherwise end at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorsimRefuses,
    testing::Values(
        RefusedCase{"BadByte",
                    {"@/reply", "--"},
                    "# header\n01 02\n01 zz\n",
                    "sensorsim: @/reply:3: bad byte 'zz' (two hex digits, 0xNN or a quoted "
                    "string expected)\n"},
        // The whole message, the NUL byte shown by its value.
        RefusedCase{"NulByte",
                    {"@/reply", "--"},
                    std::string("01 z\0z\n", 7),
                    "sensorsim: @/reply:1: bad byte 'z\\x00z' (two hex digits, 0xNN or a quoted "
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

// A log that cannot be written is a failed run, whatever the command's status.
TEST_F(Sensorsim, ALogThatCannotBeWrittenFailsTheRun) {
  // This device opens normally and refuses the data with "no space left", so the failure shows
  // when the log is closed, after the command has ended with 0. That 0 must then give way to 1.
  Outcome r = sim({"--log", "/dev/full", example("example.reply"), "--", "true"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "sensorsim: /dev/full: cannot write the log: No space left on device\n");
  EXPECT_EQ(r.status, 1);
}

// A file that never ends is no script: refused at its size limit, with nothing printed.
TEST_F(Sensorsim, AnEndlessScriptIsRefused) {
  // Printing the reply needs neither a command nor a line, but the script is loaded first, so the
  // size limit is met before anything is written. A script that cannot be loaded counts as a usage
  // error, hence status 2.
  Outcome r = sim({"--print-reply", "/dev/zero"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "sensorsim: /dev/zero: too large for a script (more than 16 MiB)\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(Sensorsim, TheShippedExamplesAreGoodScripts) {
  for (const char* name : {"example.reply", "all-devices.reply"}) {
    // The command never sends a request, so this checks that the examples parse, not what they
    // reply.
    Outcome r = sim({example(name), "--", "true"});
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(r.status, 0) << name;
  }
}

// With --reload, SIGHUP reads the script again: the request after the signal gets the new
// reply, a controller that fell silent answers again, and a script that cannot be read leaves
// the reply as it was. The command itself sends the signal, to its parent, between requests.
TEST_F(Sensorsim, HangupReloadsTheScriptForTheRequestsAfterIt) {
  struct Case {
    const char* name;
    const char* before;  // the script at the start
    const char* after;   // the script written over it before SIGHUP
    const char* first;   // what the requests before and after the signal get
    const char* second;
    std::string err;
  };
  const std::string reply = path("reply");
  const Case cases[] = {
      {"new reply", "burst 01 02", "burst 02 00", "01 02", "02 00", ""},
      {"silent, then answering", "silent", "burst 02 00", "", "02 00", ""},
      {"bad script", "burst 01 02", "zz", "01 02", "01 02",
       "sensorsim: " + reply +
           ":1: bad byte 'zz' (two hex digits, 0xNN or a quoted string expected) (the reply "
           "stays as it was)\n"},
  };
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  for (const Case& c : cases) {
    write_file(reply, std::string(c.before) + "\n");
    const std::string after = file("after", std::string(c.after) + "\n");
    const std::string request = probe_path + " " + kDefaultDevice + " reader send 52 recv 2 0.5";
    const std::string command =
        request + " && cp " + after + " " + reply + " && kill -HUP $PPID && " + request;
    Outcome r = sim({"--reload", reply, "--", "sh", "-c", command});
    EXPECT_EQ(r.out, std::string(c.first) + "\n" + c.second + "\n") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

// The refusals of the command line are options_test.cpp's; here the help that it asks for.
TEST_F(Sensorsim, Help) {
  // Help is answered before the options are checked as a whole, so neither a script nor a command
  // is needed. Only the first line of the text is fixed here.
  Outcome r = sim({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("usage: sensorsim [options] SCRIPT -- COMMAND [ARG...]\n", 0), 0u);
}

}  // namespace
}  // namespace sensorsim_test
