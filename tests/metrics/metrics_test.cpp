// Integration tests of sensorpoll-metrics: each case runs the real program against the
// simulated controller with a scripted reply and compares its document (the expected-report
// builder's, the clock lines' values checked and left out), standard error, exit status and
// the controller's log exactly; every document is checked by Prometheus' own promtool.
//
// A pseudo-terminal never makes a blocking read return 0 or -1, so the missing and serial-error
// outcomes are the unit tests' (sensor/report_metrics_test.cpp); here a device read is
// complete, cut short by the inter-byte timer, or out of step after one that was.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "expected_metrics.h"
#include "files.h"
#include "metrics_check.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace {

using namespace testsupport;

TEST(Promtool, IsThereInCI) {
  if (!promtool().empty())
    return;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true")
    FAIL() << "promtool (Debian's prometheus package) is missing: the documents go unchecked";
  GTEST_SKIP() << "promtool not found: the documents are not checked by it";
}

struct Case {
  const char* name;
  std::string script = {};                    // the reply script, or
  const char* example = nullptr;              // a script of the simulator's examples folder
  std::vector<std::string> sim_options = {};  // before the script (--log is always added)
  Pass pass = {};
  std::string log = {};  // the controller's log; empty: the request, the settings, exit status
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

Case sent(const char* name, const std::vector<Record>& records) {
  return {.name = name, .script = reply_script(bytes_of(records)), .pass = pass_of(records)};
}

// Port 1 is `depth` splitters, each the only sub-port of the one before, then a flood record;
// port 2 holds a humidity device. The 17th splitter is one too deep: its record is unframed
// and its sub-port record is read as port 2's.
Case nested(const char* name, int depth) {
  Record inner = devices(1, "F", {flood(512)});
  Record port1 = inner;
  for (int level = depth; level >= 1; --level) port1 = splitter(level, 1, {port1});
  Case c = sent(name, {port1, devices(2, "H", {humidity(512)})});
  if (depth > 16) {
    Record cut = too_deep(17, 1);
    for (int level = 16; level >= 1; --level) cut = splitter(level, 1, {cut});
    c.pass = pass_of({cut, inner});
  }
  return c;
}

std::vector<Case> cases() {
  return {
      {.name = "two_port_example", .example = "example.reply", .pass = pass_of(example_reply())},
      {.name = "all_devices", .example = "all-devices.reply", .pass = pass_of(all_devices_reply())},
      sent("values",
           {devices(1, "TTTTT",
                    {temperature(0x8001), temperature(0x8000), temperature(0x07ff),
                     temperature(0xfe6f), temperature(0x0008)}),
            devices(2, "HHHHF",
                    {humidity(155), humidity(1023), humidity(0), humidity(160), flood(65535)})}),
      nested("splitters_nested_16_deep", 16),
      nested("splitters_nested_17_deep", 17),
      sent("splitter_without_subports", {splitter(1, 0), devices(2, "F", {flood(3)})}),
      // A short read, by the inter-byte timer: the pass is out of step from there on, and the
      // humidity count after it is not exported as a reading.
      {.name = "short_read_then_out_of_step",
       .script = "01 02 \"TH\" 00\n91 01 4b 46\npause 1.5\n00 02\n02 01 \"F\" 00 00 02\n",
       .pass = pass_of({devices(1, "TH", {read_of('T', "91 01 4b 46"), humidity(512)}),
                        devices(2, "F", {flood(512)})})},
      sent("unknown_letter",
           {devices(1, "FtF", {flood(512)}).ended_by('t'), devices(2, "H", {humidity(512)})}),
      sent("unframed_record", {bad_device_count(1, 0x80), devices(2, "T", {temperature(0x0191)})}),
      // The watchdog in the middle of a record: what was read before it is in the document.
      {.name = "watchdog_in_a_record",
       .script = "01 03 \"FTH\" 00\n00 02\n91 01 4b 46 7f ff 0c 10 1c\nsilent\n",
       .pass = watchdog_after({devices(1, "FTH", {flood(512), temperature(0x0191)}).cut_off()})},
      {.name = "watchdog_silent_controller", .script = "silent\n", .pass = watchdog_after({})},
      {.name = "no_device_at_the_path",
       .example = "example.reply",
       .sim_options = {"--line", "absent"},
       .pass = {.setup_error = "No such file or directory", .request_written = false},
       .log = "received\nexit 255\n"},
      {.name = "path_is_not_a_terminal",
       .example = "example.reply",
       .sim_options = {"--line", "file"},
       .pass = {.records = {cut_short(), cut_short()},
                .setup_error = testsupport::error_text(ENOTTY)},
       .log = "received\nexit 0\n"},
  };
}

class Metrics : public ScratchTest, public testing::WithParamInterface<Case> {};

TEST_P(Metrics, Document) {
  const Case& c = GetParam();
  const std::string script = c.example != nullptr
                                 ? tool_path("SENSORSIM_EXAMPLES") + "/" + c.example
                                 : file("reply", c.script);
  const std::string log = path("log");
  std::vector<std::string> sim_args = {"--log", log};
  sim_args.insert(sim_args.end(), c.sim_options.begin(), c.sim_options.end());
  sim_args.push_back(script);

  const double started = unix_now();
  Outcome outcome = run(reader_command(kMetrics, sim_args));

  const int status = exit_status_of(c.pass);
  EXPECT_EQ(clock_masked(outcome.out, outcome, started), metrics_document(c.pass));
  EXPECT_EQ(outcome.err, error_report(c.pass));
  EXPECT_EQ(outcome.status, status);
  const std::string expected_log =
      c.log.empty()
          ? "request 1\n" + kReaderSettings + "received 52\nexit " + std::to_string(status) + "\n"
          : c.log;
  EXPECT_EQ(read_file(log), expected_log);
  if (c.pass.watchdog) {
    EXPECT_GE(outcome.seconds, testsupport::kWatchdogSeconds - 1.0);
    EXPECT_LE(outcome.seconds, testsupport::kWatchdogSeconds + 15.0);
  }
  expect_promtool_accepts(outcome.out);
}

INSTANTIATE_TEST_SUITE_P(Replies, Metrics, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A document that cannot be written, to a full device or to a closed standard output: the
// pass reads the reply as usual, then says on standard error that the report is lost and ends
// with 255.
class DocumentNotWritten : public ScratchTest {};

TEST_F(DocumentNotWritten, SaysSoAndEndsWith255) {
  const struct {
    const char* name;
    const char* redirect;  // applied by the shell to the reader's standard output
    const char* error;
  } kLost[] = {
      {"full device", ">/dev/full", "No space left on device"},
      {"closed", ">&-", "Bad file descriptor"},
  };
  for (const auto& lost : kLost) {
    SCOPED_TRACE(lost.name);
    const std::string log = path("log");
    std::vector<std::string> argv = reader_command(
        kMetrics, {"--log", log, tool_path("SENSORSIM_EXAMPLES") + "/example.reply"});
    auto command = std::find(argv.begin(), argv.end(), "--") + 1;
    argv.insert(command, {"sh", "-c", std::string("exec \"$@\" ") + lost.redirect, "sh"});

    Outcome outcome = run(argv);

    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              std::string("sensorpoll-metrics: cannot write the report: ") + lost.error + "\n");
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(read_file(log), "request 1\n" + kReaderSettings + "received 52\nexit 255\n");
  }
}

// A line that another pass holds past the wait: the document says line_busy, and nothing is
// written to the line. The shell holds the line locked on a descriptor that the reader
// inherits, so that the lock is the reader's own open's match and goes when the reader ends.
using LineBusy = ScratchTest;

TEST_F(LineBusy, TheDocumentSaysSo) {
  const std::string log = path("log");
  std::vector<std::string> argv =
      reader_command(kMetrics, {"--log", log, tool_path("SENSORSIM_EXAMPLES") + "/example.reply"});
  auto command = std::find(argv.begin(), argv.end(), "--") + 1;
  argv.insert(command,
              {"sh", "-c", "exec 9<\"$0\" && flock -x 9 && exec \"$@\"", device_under_test()});

  const double started = unix_now();
  Outcome outcome = run(argv);

  EXPECT_EQ(clock_masked(outcome.out, outcome, started),
            metrics_document(Pass{}, MetricsEnd{.line_busy = true}));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(read_file(log), "received\nexit 255\n");
  expect_promtool_accepts(outcome.out);
}

}  // namespace
