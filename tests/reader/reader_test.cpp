// Integration tests of the readers, sensorpoll, sensorpoll-verbose and sensorpoll-metrics: each
// case runs the real program against the simulated controller (sensorsim) with a scripted
// reply, and compares standard output, standard error, exit status and the controller's log of
// the line exactly, the expected texts built from the pass that the case describes
// (expected_report.h, expected_metrics.h); each metrics document passes promtool too. Some of
// the cases also run the text builds over a wire, with the controller attached to its far end.
//
// These are the cases where the line matters: its pseudo-terminal, inter-byte timer and
// settings, the watchdog, the streams, and the programs' own C library. The framing of
// records, which a pipe shows as well, is the port record unit test's
// (sensor/port_record_test.cpp).
//
// A pseudo-terminal that is open never makes a blocking read return 0 or -1, so the device
// readers' missing and serial-error outcomes are covered over pipes by their unit tests
// (sensor/flood_test.cpp, humidity_test.cpp, temperature_test.cpp). Here a device read is
// complete or cut short by the inter-byte timer; path_is_not_a_terminal shows framing reads
// that meet end of file.
#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "expected_metrics.h"
#include "files.h"
#include "metrics_check.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"
#include "wire.h"

namespace {

using testsupport::Build;
using testsupport::bytes_of;
using testsupport::cut_short;
using testsupport::devices;
using testsupport::empty;
using testsupport::flood;
using testsupport::humidity;
using testsupport::kReaderSettings;
using testsupport::kScratchpad;
using testsupport::Pass;
using testsupport::pass_of;
using testsupport::read_of;
using testsupport::Record;
using testsupport::splitter;
using testsupport::temperature;
using testsupport::watchdog_after;

// ---------------------------------------------------------------------------------------------
// The cases: each is a reply (a script, or the records it sends) and the pass that the reader
// makes of it, from which the expected reports, standard error and exit status come.

struct Case {
  const char* name;
  std::string script = {};                    // the reply script, or
  const char* example = nullptr;              // a script of the simulator's examples folder
  std::vector<std::string> sim_options = {};  // before the script (--log is always added)
  std::vector<std::string> reader_args = {};  // after the reader's path
  Pass pass = {};
  // The controller's log; empty: one request, the reader's settings, the request byte alone
  // received, then the exit status.
  std::string log = {};
};

// Test names in failure messages instead of a dump of the case's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The script that sends `records` as the reader frames them.
std::string script_of(const std::vector<Record>& records) {
  return testsupport::reply_script(bytes_of(records));
}

// A case whose reply is exactly the records that the pass reads, and which ends normally.
Case sent_and_read(const char* name, const std::vector<Record>& records) {
  return {.name = name, .script = script_of(records), .pass = pass_of(records)};
}

// Port 1's record with `count` flood devices, each payload a distinct count (1, 2, ...), sent
// at line rate once the reader waits for it (so that its bytes come in one by one, not all
// queued before the first read); port 2 has none.
Case many_floods(const char* name, int count) {
  std::vector<testsupport::DeviceRead> floods;
  for (int n = 1; n <= count; ++n) floods.push_back(flood(n));
  const std::vector<Record> records = {devices(1, std::string(count, 'F'), floods), empty(2)};
  return {.name = name, .script = "pause 0.3\n" + script_of(records), .pass = pass_of(records)};
}

// Bytes that a line left with input processing, flow control or signal characters on would
// change or swallow: CR, NL, XON, XOFF, ^C, 0xFF, ^\, ^D, ^Z, in a temperature payload
// (0x0a0d: 32.8125 C), three flood payloads and a humidity payload.
const std::vector<Record> kControlBytes = {devices(1, "TFFF",
                                                   {read_of('T', "0d 0a 11 13 03 ff 1c 04 1a"),
                                                    flood(0x0d0a), flood(0x1311), flood(0xff03)}),
                                           devices(2, "H", {humidity(0x0a0d)})};

// A temperature payload's script text, its raw reading given as its two bytes.
std::string temp_payload(const std::string& reading) {
  return reading + " " + kScratchpad;
}

std::vector<Case> cases() {
  std::vector<Case> all = {
      // --- Whole replies -----------------------------------------------------------------
      {
          .name = "two_port_example",
          .example = "example.reply",
          .pass = pass_of(testsupport::example_reply()),
      },
      {
          // Every kind of device, a splitter in a splitter whose format string has a byte after
          // its sub-port count, and a letter that names no device.
          .name = "all_devices_example",
          .example = "all-devices.reply",
          .pass = pass_of(testsupport::all_devices_reply()),
      },
      {
          .name = "arguments_change_nothing",
          .example = "example.reply",
          .reader_args = {"-v", "--help", "/dev/null", "9600", "-"},
          .pass = pass_of(testsupport::example_reply()),
      },
      // Conversions end to end, in the programs' own C library: extreme and signed readings,
      // negative zero, humidities outside 0..100, the widest flood count.
      sent_and_read(
          "value_lines",
          {devices(1, "TTTTTT",
                   {temperature(0x8001), temperature(0xf800), temperature(0x07ff),
                    temperature(0x0800), temperature(0xfe6f), temperature(0xfc90)}),
           devices(2, "HHHHF",
                   {humidity(155), humidity(1023), humidity(0), humidity(160), flood(65535)})}),
      // Splitters within splitters, and port bytes 0x80..0xff as negative numbers. (The
      // framing of records, splitters included, is the port record unit test's.)
      sent_and_read("splitter_in_splitter",
                    {splitter(-2, 2,
                              {splitter(-1, 2,
                                        {devices(-128, "F", {flood(512)}),
                                         devices(2, "T", {temperature(0x0190)})}),
                               devices(3, "H", {humidity(156)})}),
                     devices(2, "F", {flood(1023)})}),

      // --- Framing over the line: reads that the line's timer and minimum shape ------------
      {
          // Stalls longer than the inter-byte timer inside the framing bytes: each framing
          // field is read until all of it is in.
          .name = "framing_reads_wait_out_stalls",
          .script = "01\npause 1.2\n02 \"T\"\npause 1.5\n\"H\" 00\n" + temp_payload("90 01") +
                    "\n00 02\n02 00\n",
          .pass = pass_of({devices(1, "TH", {temperature(0x0190), humidity(512)}), empty(2)}),
      },
      // A 12-byte format string paced at line rate: a read returns once 9 bytes are in, and
      // the rest must still be taken as format string, not as payload.
      many_floods("format_string_of_12_bytes", 11),
      many_floods("format_string_of_127_bytes", 126),

      // --- Read outcomes on the line ------------------------------------------------------
      {
          // The temperature device stalls after 4 bytes; the humidity payload that follows is
          // read whole and corrected with the temperature of a failed read, 25.0 C.
          .name = "temperature_cut_short_by_timer",
          .script = "01 02 \"TH\" 00\n91 01 4b 46\npause 1.5\n00 02\n02 00\n",
          .pass =
              pass_of({devices(1, "TH", {read_of('T', "91 01 4b 46"), humidity(512)}), empty(2)}),
      },
      {
          .name = "humidity_cut_short_by_timer",
          .script = "01 02 \"HF\" 00\n9c\npause 1.5\n00 02\n02 00\n",
          .pass = pass_of({devices(1, "HF", {read_of('H', "9c"), flood(512)}), empty(2)}),
      },
      {
          .name = "flood_cut_short_by_timer",
          .script = "01 01 \"F\" 00\nff\npause 1.5\n02 01 \"T\" 00 " + temp_payload("00 80") + "\n",
          .pass = pass_of(
              {devices(1, "F", {read_of('F', "ff")}), devices(2, "T", {temperature(0x8000)})}),
      },

      // --- The line's settings --------------------------------------------------------------
      sent_and_read("control_bytes_pass_unchanged", kControlBytes),
      {
          // The line starts canonical, echoing, translating, with flow control and two stop
          // bits at 9600: the reader's own settings replace all of it (the log shows them at
          // the request, and no byte echoed back).
          .name = "settings_built_from_zero",
          .script = script_of(kControlBytes),
          .sim_options = {"--wrong-settings"},
          .pass = pass_of(kControlBytes),
      },
      {
          // Bytes waiting before the reader starts would frame as port 1's flood record.
          .name = "pending_input_flushed",
          .script =
              script_of({devices(1, "T", {temperature(0x0190)}), devices(2, "H", {humidity(512)})}),
          .sim_options = {"--pending", "01 01 \"F\" 00 00 02 02 00"},
          .pass =
              pass_of({devices(1, "T", {temperature(0x0190)}), devices(2, "H", {humidity(512)})}),
      },

      // --- The last temperature ---------------------------------------------------------
      // H before any T (25.0 C), T H T H, T F H; port 2's first H does not get port 1's
      // last temperature.
      sent_and_read(
          "humidity_uses_last_temperature_of_its_record",
          {devices(1, "HTHTH",
                   {humidity(512), temperature(0x0000), humidity(512), temperature(0xff60),
                    humidity(512)}),
           devices(2, "HTFH", {humidity(512), temperature(0x0550), flood(512), humidity(512)})}),
      // Neither into a splitter's sub-port records nor from one sub-port record to the next.
      sent_and_read("last_temperature_not_carried_into_subports",
                    {devices(1, "T", {temperature(0x0550)}),
                     splitter(2, 2,
                              {devices(1, "HT", {humidity(512), temperature(0xff60)}),
                               devices(2, "H", {humidity(512)})})}),

      // --- The watchdog: 25 s after the request, whatever was printed before stays -----------
      {
          .name = "watchdog_silent_controller",
          .script = "silent\n",
          .pass = watchdog_after({}),
      },
      {
          .name = "watchdog_silent_after_port_1",
          .script =
              script_of({devices(1, "TH", {temperature(0x0190), humidity(512)})}) + "silent\n",
          .pass = watchdog_after({devices(1, "TH", {temperature(0x0190), humidity(512)})}),
      },
      {
          // The header lines are out before any payload is read.
          .name = "watchdog_silent_after_format_string",
          .script = "01 02 \"TH\" 00\nsilent\n",
          .pass = watchdog_after({devices(1, "TH", {}).cut_off()}),
      },
      {
          // Three bytes of the temperature payload: the timer ends that read, the record
          // closes, and port 2's record never comes.
          .name = "watchdog_silent_in_payload",
          .script = "01 02 \"FT\" 00\n00 02\n91 01 4b\nsilent\n",
          .pass = watchdog_after({devices(1, "FT", {flood(512), read_of('T', "91 01 4b")})}),
      },
      {
          // Two of four format bytes: the record waits for the rest.
          .name = "watchdog_silent_in_format_string",
          .script = "01 03 \"TH\"\nsilent\n",
          .pass = watchdog_after({}),
      },
      {
          // K = 3 and two records follow: the second is port 2's own, taken as sub-port 2.
          .name = "watchdog_splitter_announcing_more_subports",
          .script = script_of(
              {splitter(1, 3, {devices(1, "F", {flood(512)}), devices(2, "H", {humidity(512)})})}),
          .pass = watchdog_after(
              {splitter(1, 3, {devices(1, "F", {flood(512)}), devices(2, "H", {humidity(512)})})}),
      },

      // --- No line to talk to ---------------------------------------------------------------
      {
          // The open fails: the setup's failure lines name its error; the request cannot be
          // written.
          .name = "no_device_at_the_path",
          .example = "example.reply",
          .sim_options = {"--line", "absent"},
          .pass = {.setup_error = "No such file or directory", .request_written = false},
          .log = "received\nexit 255\n",
      },
      {
          // An empty regular file: the setup fails, the request is written to the file, and
          // each port record's first read finds end of file.
          .name = "path_is_not_a_terminal",
          .example = "example.reply",
          .sim_options = {"--line", "file"},
          .pass = {.records = {cut_short(), cut_short()},
                   .setup_error = testsupport::error_text(ENOTTY)},
          .log = "received\nexit 0\n",
      },
  };
  return all;
}

// ---------------------------------------------------------------------------------------------
// The harness.

class Reader : public testsupport::ScratchTest,
               public testing::WithParamInterface<std::tuple<Case, Build>> {
 protected:
  // The path of the case's reply script.
  std::string script_of(const Case& c) const {
    return c.example != nullptr ? testsupport::tool_path("SENSORSIM_EXAMPLES") + "/" + c.example
                                : file("reply", c.script);
  }
};

// 25 s from the arming to the end; wide bounds for a loaded machine or an emulator.
void expect_watchdog_time(const testsupport::Outcome& outcome) {
  EXPECT_GE(outcome.seconds, 24.0);
  EXPECT_LE(outcome.seconds, 40.0);
}

TEST_P(Reader, Report) {
  const auto& [c, build] = GetParam();
  // The metrics build reads --output: its arguments are its publishing tests' (publish_test).
  if (build.metrics && !c.reader_args.empty())
    GTEST_SKIP() << "the metrics build reads its arguments";
  const std::string script = script_of(c);
  const std::string log = path("log");
  std::vector<std::string> sim_args = {"--log", log};
  sim_args.insert(sim_args.end(), c.sim_options.begin(), c.sim_options.end());
  sim_args.push_back(script);

  const double started = testsupport::unix_now();
  testsupport::Outcome outcome =
      testsupport::run(testsupport::reader_command(build, sim_args, c.reader_args));

  const int status = testsupport::exit_status_of(c.pass);
  if (build.metrics) {
    EXPECT_EQ(testsupport::clock_masked(outcome.out, outcome, started),
              testsupport::metrics_document(c.pass));
    testsupport::expect_promtool_accepts(outcome.out);
  } else {
    EXPECT_EQ(outcome.out, testsupport::report(c.pass, build.verbose));
  }
  EXPECT_EQ(outcome.err, testsupport::error_report(c.pass));
  EXPECT_EQ(outcome.status, status);
  std::string expected_log = c.log;
  if (expected_log.empty())
    expected_log =
        "request 1\n" + kReaderSettings + "received 52\nexit " + std::to_string(status) + "\n";
  EXPECT_EQ(testsupport::read_file(log), expected_log);
  if (c.pass.watchdog)
    expect_watchdog_time(outcome);
}

std::string case_name(const ::testing::TestParamInfo<Reader::ParamType>& info) {
  const auto& [c, build] = info.param;
  return std::string(c.name) + "_" + build.name;
}

const Build kEveryBuild[] = {testsupport::kPlain, testsupport::kVerbose, testsupport::kMetrics};

INSTANTIATE_TEST_SUITE_P(Replies, Reader,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::ValuesIn(kEveryBuild)),
                         case_name);

// ---------------------------------------------------------------------------------------------
// Over a wire: replies of the cases above served as a PC with a serial adapter serves a board.
// socat joins two pseudo-terminals; sensorsim --attach serves one end (the adapter), and the
// reader runs with the other end at its device path (the board's port). The report must be
// the same. The controller sees its own end's settings only, the reader's being on the far
// side; it serves until it is stopped, and then gives the adapter its settings back.

class ReaderOverAWire : public Reader {};

TEST_P(ReaderOverAWire, Report) {
  const auto& [c, build] = GetParam();
  const std::string log = path("log");
  testsupport::Wire wire(dir());
  const std::string adapter_settings = testsupport::stty_settings(wire.adapter());
  testsupport::AttachedController controller(wire.adapter(), {"--log", log, script_of(c)}, dir());
  std::vector<std::string> reader = testsupport::program_under_test(build.variable);
  reader.insert(reader.end(), c.reader_args.begin(), c.reader_args.end());

  testsupport::Outcome outcome = testsupport::run(
      testsupport::on_line(wire.board(), testsupport::device_under_test(), reader));
  testsupport::Outcome served = controller.stop();

  EXPECT_EQ(outcome.out, testsupport::report(c.pass, build.verbose));
  EXPECT_EQ(outcome.err, testsupport::error_report(c.pass));
  EXPECT_EQ(outcome.status, testsupport::exit_status_of(c.pass));
  if (c.pass.watchdog)
    expect_watchdog_time(outcome);
  EXPECT_EQ(served.out, "");
  EXPECT_EQ(served.err, "");
  EXPECT_EQ(served.status, 0);
  EXPECT_EQ(testsupport::read_file(log),
            "request 1\n" + testsupport::kAttachedSettings + "received 52\nexit 0\n");
  EXPECT_EQ(testsupport::stty_settings(wire.adapter()), adapter_settings);
}

// Whole replies, the raw line (control bytes), the pacing against the reader's VMIN and VTIME
// (a long format string, stalls that wait out or end reads) and the watchdog: the cases whose
// outcome depends on the line. Those that change the reader's end of the line (--pending,
// --wrong-settings, --line) have no place on a wire.
std::vector<Case> wire_cases() {
  const std::string kOverTheWire[] = {
      "two_port_example",
      "control_bytes_pass_unchanged",
      "format_string_of_127_bytes",
      "framing_reads_wait_out_stalls",
      "temperature_cut_short_by_timer",
      "watchdog_silent_in_payload",
  };
  std::vector<Case> picked;
  for (const Case& c : cases()) {
    if (std::find(std::begin(kOverTheWire), std::end(kOverTheWire), c.name) !=
        std::end(kOverTheWire))
      picked.push_back(c);
  }
  return picked;
}

INSTANTIATE_TEST_SUITE_P(Replies, ReaderOverAWire,
                         ::testing::Combine(::testing::ValuesIn(wire_cases()),
                                            ::testing::ValuesIn(testsupport::kBuilds)),
                         case_name);

// A report that cannot be written, to a full device or to a closed standard output: the pass
// reads the reply as usual, then says on standard error that the report is lost and ends with
// 255, so that whatever runs the reader learns of it. Only the request reaches the line: a
// closed standard output's descriptor is not reused for the line, which would send the report
// to the controller.
struct LostReport {
  const char* name;
  const char* redirect;  // applied by the shell to the reader's standard output
  const char* error;
};

class ReportNotWritten : public testsupport::ScratchTest {};

TEST_F(ReportNotWritten, SaysSoAndEndsWith255) {
  const LostReport kLost[] = {
      {"full device", ">/dev/full", "No space left on device"},
      {"closed", ">&-", "Bad file descriptor"},
  };
  for (const Build& build : testsupport::kBuilds) {
    for (const LostReport& lost : kLost) {
      SCOPED_TRACE(testing::Message() << build.name << ", " << lost.name);
      const std::string log = path("log");
      std::vector<std::string> argv = testsupport::reader_command(
          build, {"--log", log, testsupport::tool_path("SENSORSIM_EXAMPLES") + "/example.reply"});
      // The shell that sensorsim runs redirects the reader's standard output, then becomes it.
      auto command = std::find(argv.begin(), argv.end(), "--") + 1;
      argv.insert(command, {"sh", "-c", std::string("exec \"$@\" ") + lost.redirect, "sh"});

      testsupport::Outcome outcome = testsupport::run(argv);

      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, std::string(build.verbose ? "sensorpoll-verbose" : "sensorpoll") +
                                 ": cannot write the report: " + lost.error + "\n");
      EXPECT_EQ(outcome.status, 255);
      EXPECT_EQ(testsupport::read_file(log),
                "request 1\n" + kReaderSettings + "received 52\nexit 255\n");
    }
  }
}

}  // namespace
