// sensorsim's command line: argument lists against the options they ask for, or the text of
// the one line that refuses them.
#include "options.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sensorsim {

// Shown by GoogleTest when a comparison fails.
void PrintTo(const Options& o, std::ostream* os) {
  *os << "{help " << o.help << ", script '" << o.script_path << "' " << o.script_given
      << ", device '" << o.device << "' " << o.device_given << ", log '" << o.log_path
      << "', link '" << o.link_path << "', attach '" << o.attach_path << "', pending "
      << o.pending_given << " '" << o.pending << "', wrong " << o.wrong_settings << ", rate "
      << o.rate << ", line " << static_cast<int>(o.line_kind) << ", cut " << o.cut_given << " "
      << o.cut << ", garbage " << o.garbage_given << " " << o.garbage << ", seed " << o.seed_given
      << " " << o.seed << ", print " << o.print_reply << ", command " << o.command_given << ":";
  for (const std::string& word : o.command) *os << " '" << word << "'";
  *os << "}";
}

namespace {

using Args = std::vector<std::string>;

struct Case {
  const char* name;
  Args args;                              // after the program's name
  std::function<void(Options&)> changes;  // what the options are, set on the defaults
  std::string error = {};                 // or the refusal, without "sensorsim: "
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The usual run: SCRIPT "s", COMMAND "c".
void script_and_command(Options& o) {
  o.script_path = "s";
  o.script_given = true;
  o.command_given = true;
  o.command = {"c"};
}

// Parses as sensorsim's main does: the arguments, then what they ask for together.
bool parse(const Args& args, Options& options, std::string& error) {
  std::vector<char*> argv{const_cast<char*>("sensorsim")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (!parse_options(static_cast<int>(argv.size()) - 1, argv.data(), options, error))
    return false;
  return options.help || check_options(options, error);
}

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, ParsesOrRefusesInOneLine) {
  const Case& c = GetParam();
  Options options;
  std::string error;
  bool parsed = parse(c.args, options, error);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(parsed, c.error.empty());
  if (parsed) {
    Options expected;
    c.changes(expected);
    EXPECT_EQ(options, expected);
  }
}

auto none = [](Options&) {};

INSTANTIATE_TEST_SUITE_P(
    Accepted, CommandLine,
    testing::Values(Case{"ScriptAndCommand",
                         {"s", "--", "c", "a b", ""},
                         [](Options& o) {
                           script_and_command(o);
                           o.command = {"c", "a b", ""};
                         }},
                    // After the first "--" every word is the command's, options and "--" included.
                    Case{"CommandWordsAreTheCommands",
                         {"s", "--", "c", "-h", "--log", "--"},
                         [](Options& o) {
                           script_and_command(o);
                           o.command = {"c", "-h", "--log", "--"};
                         }},
                    Case{"ValuesAfterASpace",
                         {"--device", "/dev/x", "--log", "l", "--pending", "01 \"T\"", "--rate",
                          "0", "--line", "absent", "--cut", "7", "s", "--", "c"},
                         [](Options& o) {
                           script_and_command(o);
                           o.device = "/dev/x";
                           o.device_given = true;
                           o.log_path = "l";
                           o.pending_given = true;
                           o.pending = "\x01T";
                           o.rate = 0;
                           o.line_kind = LineKind::kAbsent;
                           o.cut_given = true;
                           o.cut = 7;
                         }},
                    Case{"ValuesAfterAnEqualsSign",
                         {"--device=/dev/x", "--log=l", "--pending=", "--rate=9600", "--line=file",
                          "--cut=18446744073709551615", "s", "--", "c"},
                         [](Options& o) {
                           script_and_command(o);
                           o.device = "/dev/x";
                           o.device_given = true;
                           o.log_path = "l";
                           o.pending_given = true;
                           o.rate = 9600;
                           o.line_kind = LineKind::kFile;
                           o.cut_given = true;
                           o.cut = ~0ull;
                         }},
                    Case{"OptionsAfterTheScript",
                         {"s", "--wrong-settings", "--line", "pty", "--", "c"},
                         [](Options& o) {
                           script_and_command(o);
                           o.wrong_settings = true;
                         }},
                    Case{"ADashIsAScript",
                         {"-", "--", "c"},
                         [](Options& o) {
                           script_and_command(o);
                           o.script_path = "-";
                         }},
                    Case{"GarbageInPlaceOfTheScript",
                         {"--garbage", "1048576", "--seed=0", "--", "c"},
                         [](Options& o) {
                           o.garbage_given = true;
                           o.garbage = 1048576;
                           o.seed_given = true;
                           o.seed = 0;
                           o.command_given = true;
                           o.command = {"c"};
                         }},
                    Case{"LinkWithoutCommand",
                         {"--link", "p", "s"},
                         [](Options& o) {
                           o.link_path = "p";
                           o.script_path = "s";
                           o.script_given = true;
                         }},
                    // Attach mode: the faults, the log and the pacing as in the other modes.
                    Case{"AttachWithFaultsAndLog",
                         {"--attach=/dev/ttyUSB0", "--log", "l", "--rate", "9600", "--cut", "3",
                          "--garbage", "5"},
                         [](Options& o) {
                           o.attach_path = "/dev/ttyUSB0";
                           o.log_path = "l";
                           o.rate = 9600;
                           o.cut_given = true;
                           o.cut = 3;
                           o.garbage_given = true;
                           o.garbage = 5;
                         }},
                    Case{"PrintReply",
                         {"--print-reply", "--garbage", "10"},
                         [](Options& o) {
                           o.print_reply = true;
                           o.garbage_given = true;
                           o.garbage = 10;
                         }},
                    Case{"Reload",
                         {"--reload", "s", "--", "c"},
                         [](Options& o) {
                           script_and_command(o);
                           o.reload = true;
                         }},
                    // Help stops the reading: what follows it is not looked at.
                    Case{"Help", {"--help"}, [](Options& o) { o.help = true; }},
                    Case{"ShortHelp",
                         {"s", "-h", "--bogus", "x", "y"},
                         [](Options& o) {
                           o.help = true;
                           o.script_path = "s";
                           o.script_given = true;
                         }}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Refused, CommandLine,
    testing::Values(
        Case{"UnknownOption",
             {"--speed", "9600", "s", "--", "c"},
             none,
             "unknown option '--speed' (see sensorsim --help)"},
        Case{"UnknownOptionWithValue",
             {"--speed=9600", "s", "--", "c"},
             none,
             "unknown option '--speed=9600' (see sensorsim --help)"},
        Case{"UnknownShortOption",
             {"-x", "s", "--", "c"},
             none,
             "unknown option '-x' (see sensorsim --help)"},
        Case{"ShortOptionsTogether",
             {"-hx", "s", "--", "c"},
             none,
             "unknown option '-hx' (see sensorsim --help)"},
        // Names are never abbreviated, whether the abbreviation is ambiguous or not.
        Case{"AbbreviatedName",
             {"--dev", "/dev/x", "s", "--", "c"},
             none,
             "unknown option '--dev' (see sensorsim --help)"},
        Case{"AbbreviatedNameWithValue",
             {"--lo=l", "s", "--", "c"},
             none,
             "unknown option '--lo=l' (see sensorsim --help)"},
        Case{"AbbreviatedNameWithoutValue",
             {"s", "--wrong", "--", "c"},
             none,
             "unknown option '--wrong' (see sensorsim --help)"},
        Case{"AbbreviatedNameAtTheEnd",
             {"s", "--rat"},
             none,
             "unknown option '--rat' (see sensorsim --help)"},
        Case{"AmbiguousName",
             {"--li", "x", "s", "--", "c"},
             none,
             "unknown option '--li' (see sensorsim --help)"},
        Case{"AbbreviatedHelp", {"--he"}, none, "unknown option '--he' (see sensorsim --help)"},
        Case{"ValueForAFlag",
             {"--print-reply=yes", "s"},
             none,
             "unknown option '--print-reply=yes' (see sensorsim --help)"},
        Case{"MissingValue", {"s", "--log"}, none, "option --log needs a value"},
        // The first bad argument is the one reported.
        Case{"NoCommand",
             {"s", "touch", "x"},
             none,
             "unexpected argument 'touch' (is '--' missing before the command?)"},
        Case{"FirstBadArgumentFirst",
             {"s", "t", "--bogus"},
             none,
             "unexpected argument 't' (is '--' missing before the command?)"},
        Case{"NothingAfterTheDashes", {"s", "--"}, none, "no command after '--'"},
        Case{"MissingCommand", {"s"}, none, "no command given: SCRIPT -- COMMAND [ARG...]"},
        Case{"NoScript",
             {"--wrong-settings", "--", "c"},
             none,
             "no script given (see sensorsim --help)"},
        Case{"BadRate", {"--rate", "fast", "s", "--", "c"}, none, "--rate: bad baud number 'fast'"},
        Case{"BadPending",
             {"--pending", "01 2", "s", "--", "c"},
             none,
             "--pending: bad byte '2' (two hex digits, 0xNN or a quoted string expected)"},
        Case{"BadLine",
             {"--line", "tty", "s", "--", "c"},
             none,
             "--line: 'tty' is not pty, absent or file"},
        Case{"RelativeDevice",
             {"--device", "ttyS0", "s", "--", "c"},
             none,
             "--device needs an absolute path"},
        Case{"EmptyDevice", {"--device=", "s", "--", "c"}, none, "--device needs an absolute path"},
        Case{"RootDevice",
             {"--device", "/", "s", "--", "c"},
             none,
             "--device needs a path other than /"},
        Case{"BadCut", {"--cut", "-1", "s", "--", "c"}, none, "--cut: bad number '-1'"},
        Case{"EmptyCut", {"--cut=", "s", "--", "c"}, none, "--cut: bad number ''"},
        Case{"GarbageAndScript",
             {"--garbage", "10", "s", "--", "c"},
             none,
             "--garbage takes the place of SCRIPT: give one of them"},
        Case{"TooMuchGarbage",
             {"--garbage", "1048577", "--", "c"},
             none,
             "--garbage: number too large '1048577'"},
        Case{"SeedTooLarge",
             {"--garbage", "1", "--seed", "18446744073709551616", "--", "c"},
             none,
             "--seed: number too large '18446744073709551616'"},
        Case{"SeedWithoutGarbage", {"--seed", "3", "s", "--", "c"}, none, "--seed needs --garbage"},
        Case{"PrintReplyWithACommand",
             {"--print-reply", "s", "--", "c"},
             none,
             "--print-reply runs no command and makes no link"},
        Case{"PrintReplyWithALink",
             {"--print-reply", "--link", "p", "s"},
             none,
             "--print-reply runs no command and makes no link"},
        Case{"ReloadWithGarbage",
             {"--reload", "--garbage", "5", "--", "c"},
             none,
             "--reload needs a SCRIPT to read again"},
        Case{"ReloadPrintingTheReply",
             {"--reload", "--print-reply", "s"},
             none,
             "--reload serves a line: it cannot be used with --print-reply"},
        Case{"EmptyLink", {"--link=", "s"}, none, "--link needs a path"},
        Case{"EmptyLog", {"--log=", "s", "--", "c"}, none, "--log needs a file"},
        Case{"LinkWithDevice",
             {"--link", "p", "--device", "/dev/x", "s"},
             none,
             "--device and --line cannot be used with --link"},
        Case{"LinkWithLine",
             {"--link", "p", "--line", "file", "s"},
             none,
             "--device and --line cannot be used with --link"},
        Case{"EmptyAttach", {"--attach=", "s"}, none, "--attach needs a device"},
        Case{"AttachWithACommand",
             {"--attach", "/dev/ttyUSB0", "s", "--", "c"},
             none,
             "--attach runs no command: it serves DEVICE until it is stopped"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Options of a pseudo-terminal's reader end or of a command's view of it, and --print-reply:
// on an attached device the reader's end is on the far side of the wire. The first one given
// is named.
TEST(CommandLineWithAttach, RefusesOptionsOfTheReadersEnd) {
  const struct {
    Args args;
    const char* named;
  } kRefused[] = {
      {{"--link", "p"}, "--link"},
      {{"--device", "/dev/x"}, "--device"},
      {{"--line", "absent"}, "--line"},
      {{"--pending", "01", "--wrong-settings"}, "--pending"},
      {{"--wrong-settings"}, "--wrong-settings"},
      {{"--print-reply", "--link", "p"}, "--print-reply"},
  };
  for (const auto& refused : kRefused) {
    Args args = refused.args;
    args.insert(args.begin(), {"--attach", "/dev/ttyUSB0"});
    args.push_back("s");
    Options options;
    std::string error;
    EXPECT_FALSE(parse(args, options, error)) << refused.named;
    EXPECT_EQ(error, std::string(refused.named) + " cannot be used with --attach");
  }
}

}  // namespace
}  // namespace sensorsim
