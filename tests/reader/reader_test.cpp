// Integration tests of the two readers, sensorpoll and sensorpoll-verbose: each case runs the
// real program against the simulated controller (sensorsim) with a scripted reply, and compares
// standard output, standard error, exit status and the controller's log of the line exactly.
// Some of the cases also run over a wire, with the controller attached to its far end.
//
// A pseudo-terminal that is open never makes a blocking read return 0 or -1, so the device
// readers' missing and serial-error outcomes are covered over pipes by their unit tests
// (sensor/flood_test.cpp, humidity_test.cpp, temperature_test.cpp). Here a device read is
// complete or cut short by the inter-byte timer; path_is_not_a_terminal shows framing reads
// that meet end of file.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "c_library.h"
#include "files.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"
#include "wire.h"

namespace {

using testsupport::Build;
using testsupport::kReaderSettings;
using testsupport::kVerboseStart;
using testsupport::kWatchdogLine;

// ---------------------------------------------------------------------------------------------
// Pieces of replies and reports, so that each case below reads as bytes sent and lines printed.

// Bytes 2 to 8 of a temperature payload (the rest of the device's scratchpad), the same in
// every temperature payload below.
const std::string kScratchpad = "4b 46 7f ff 0c 10 1c";

// A temperature payload beginning with `reading` (its two bytes, low first).
std::string temp_payload(const std::string& reading) {
  return reading + " " + kScratchpad;
}

// The verbose raw-bytes line of a complete read of temp_payload(reading).
std::string temp_raw(const std::string& reading) {
  return "9 bytes read:'" + reading + " " + kScratchpad + "'\n";
}

// The three header lines of a record, plain and verbose.
std::string header(const std::string& port, const std::string& count, const std::string& format) {
  return port + "\n" + count + "\n" + format + "\n";
}
std::string vheader(const std::string& port, const std::string& count, const std::string& format) {
  return "Port:" + port + "\n#devices:" + count + "\nformat:" + format + "\n";
}

std::string splitter_line(const std::string& port, const std::string& subports) {
  return "Port:" + port + " -- Splitter with " + subports + " active ports\n";
}

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// ---------------------------------------------------------------------------------------------
// The cases.

struct Case {
  const char* name;
  std::string script = {};                    // the reply script, or
  const char* example = nullptr;              // a script of the simulator's examples folder
  std::vector<std::string> sim_options = {};  // before the script (--log is always added)
  std::vector<std::string> reader_args = {};  // after the reader's path
  std::string plain = {};                     // standard output of sensorpoll
  std::string verbose = {};                   // standard output of sensorpoll-verbose
  std::string err = {};                       // standard error of both
  int status = 0;
  bool watchdog = false;  // the pass is ended by the watchdog
  // The controller's log; empty: one request, the reader's settings, the request byte alone
  // received, then the exit status.
  std::string log = {};
};

// Test names in failure messages instead of a dump of the case's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Port 1's record with `count` flood devices, each payload a distinct count (1, 2, ...), sent
// at line rate once the reader waits for it (so that its bytes come in one by one, not all
// queued before the first read); port 2 has none.
Case many_floods(const char* name, int count) {
  Case c{.name = name};
  c.script = format_text("pause 0.3\n01 %02x \"%s\" 00\n", count, std::string(count, 'F').c_str());
  c.plain = header("1", std::to_string(count), std::string(count, 'F'));
  c.verbose = kVerboseStart + vheader("1", std::to_string(count), std::string(count, 'F'));
  for (int n = 1; n <= count; ++n) {
    c.script += format_text("%02x 00\n", n);
    c.plain += format_text("%d\n", n);
    c.verbose += format_text("2 bytes read:'00 %02x'\n%d\n", n, n) + testsupport::flood_volts(n) +
                 " of 3.3v\n";
  }
  c.script += "02 00\n";
  c.plain += "\n";
  c.verbose += "\n";
  return c;
}

// Port 1 is `depth` splitters, each the only sub-port of the one before (port bytes 1, 2, ...),
// then a flood record; port 2 holds a humidity device.
std::string nested_splitters(int depth) {
  std::string script;
  for (int level = 1; level <= depth; ++level) script += format_text("%02x 01 \"S\" 01\n", level);
  return script + "01 01 \"F\" 00 00 02\n02 01 \"H\" 00 00 02\n";
}
std::string splitter_lines(int depth) {
  std::string lines;
  for (int level = 1; level <= depth; ++level) lines += splitter_line(std::to_string(level), "1");
  return lines;
}

const std::string kFloodRecordPlain = header("1", "1", "F") + "512\n\n";
const std::string kFloodRecordVerbose =
    vheader("1", "1", "F") + "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n";

Case splitters_nested(const char* name, int depth, bool too_deep) {
  Case c{.name = name, .script = nested_splitters(depth)};
  if (too_deep) {
    // The innermost splitter is not read as one: its sub-port record stays on the line and is
    // read as port 2's record; port 2's own record is never read.
    c.plain = kFloodRecordPlain;
    c.verbose = kVerboseStart + splitter_lines(depth - 1) +
                "ERROR: Malformed port record: splitters nested too deep\n" + kFloodRecordVerbose;
  } else {
    c.plain = kFloodRecordPlain + header("2", "1", "H") + "54.762741\n\n";
    c.verbose = kVerboseStart + splitter_lines(depth) + kFloodRecordVerbose +
                vheader("2", "1", "H") + "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n";
  }
  return c;
}

// A device count that no record can have, then port 2's record: the bad record ends after its
// two bytes and the next byte starts port 2.
Case bad_device_count(const char* name, const char* count) {
  return {
      .name = name,
      .script = std::string("01 ") + count + "\n02 01 \"F\" 00 00 02\n",
      .plain = header("2", "1", "F") + "512\n\n",
      .verbose = kVerboseStart + "ERROR: Malformed port record: bad device count\n" +
                 vheader("2", "1", "F") + "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n",
  };
}

// Payload bytes that a line left with input processing, flow control or signal characters on
// would change or swallow: CR, NL, XON, XOFF, ^C, 0xFF, ^\, ^D, ^Z.
const std::string kControlBytesScript =
    "01 04 \"TFFF\" 00\n"
    "0d 0a 11 13 03 ff 1c 04 1a\n"  // temperature 0x0a0d: 32.8125 C
    "0a 0d\n"                       // flood 0x0d0a
    "11 13\n"                       // flood 0x1311
    "03 ff\n"                       // flood 0xff03
    "02 01 \"H\" 00 0d 0a\n";       // humidity 0x0a0d
const std::string kControlBytesPlain = header("1", "4", "TFFF") +
                                       "32.812500\n3338\n4881\n65283\n\n" + header("2", "1", "H") +
                                       "371.034485\n\n";
const std::string kControlBytesVerbose =
    kVerboseStart + vheader("1", "4", "TFFF") + "9 bytes read:'0d 0a 11 13 03 ff 1c 04 1a'\n" +
    "32.812500\n" + "2 bytes read:'0d 0a'\n3338\n10.757227 of 3.3v\n" +
    "2 bytes read:'13 11'\n4881\n15.729785 of 3.3v\n" +
    "2 bytes read:'ff 03'\n65283\n210.384668 of 3.3v\n\n" + vheader("2", "1", "H") +
    "2 bytes read:'0d 0a'\nRaw Humid:2573\n371.034485\n\n";

// The output of the two-port example (sim/examples/example.reply).
const std::string kExamplePlain =
    header("1", "2", "TH") + "25.062500\n54.770130\n\n" + header("1", "1", "F") + "512\n\n";
const std::string kExampleVerbose =
    kVerboseStart + vheader("1", "2", "TH") + "9 bytes read:'91 01 4b 46 7f ff 0f 10 56'\n" +
    "25.062500\n2 bytes read:'00 02'\nRaw Humid:512\n54.770130\n\n" + splitter_line("2", "2") +
    vheader("1", "1", "F") + "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n";

std::vector<Case> cases() {
  std::vector<Case> all = {
      // --- Whole replies -----------------------------------------------------------------
      {
          .name = "two_port_example",
          .example = "example.reply",
          .plain = kExamplePlain,
          .verbose = kExampleVerbose,
      },
      {
          .name = "arguments_change_nothing",
          .example = "example.reply",
          .reader_args = {"-v", "--help", "/dev/null", "9600", "-"},
          .plain = kExamplePlain,
          .verbose = kExampleVerbose,
      },
      {
          .name = "both_ports_without_devices",
          .script = "01 00 02 00\n",
          .plain = "",
          .verbose = kVerboseStart,
      },
      {
          // Conversions end to end: extreme and signed readings, negative zero, humidities
          // outside 0..100, the widest flood count.
          .name = "value_lines",
          .script = "01 06 \"TTTTTT\" 00\n" + temp_payload("01 80") + "\n" + temp_payload("00 f8") +
                    "\n" + temp_payload("ff 07") + "\n" + temp_payload("00 08") + "\n" +
                    temp_payload("6f fe") + "\n" + temp_payload("90 fc") + "\n" +
                    "02 05 \"HHHHF\" 00\n"
                    "9b 00  ff 03  00 00  a0 00  ff ff\n",
          .plain = header("1", "6", "TTTTTT") +
                   "-127.937500\n-0.000000\n127.937500\n0.000000\n-25.062500\n-55.000000\n\n" +
                   header("2", "5", "HHHHF") + "-0.020870\n133.178497\n-23.806471\n0.746407\n" +
                   "65535\n\n",
          .verbose = kVerboseStart + vheader("1", "6", "TTTTTT") + temp_raw("01 80") +
                     "-127.937500\n" + temp_raw("00 f8") + "-0.000000\n" + temp_raw("ff 07") +
                     "127.937500\n" + temp_raw("00 08") + "0.000000\n" + temp_raw("6f fe") +
                     "-25.062500\n" + temp_raw("90 fc") + "-55.000000\n\n" +
                     vheader("2", "5", "HHHHF") +
                     "2 bytes read:'9b 00'\nRaw Humid:155\n-0.020870\n"
                     "2 bytes read:'ff 03'\nRaw Humid:1023\n133.178497\n"
                     "2 bytes read:'00 00'\nRaw Humid:0\n-23.806471\n"
                     "2 bytes read:'a0 00'\nRaw Humid:160\n0.746407\n"
                     "2 bytes read:'ff ff'\n65535\n211.196777 of 3.3v\n\n",
      },

      // --- Splitters -----------------------------------------------------------------------
      {
          // Port bytes 0x80..0xff are negative numbers.
          .name = "splitter_in_splitter",
          .script = "fe 01 \"S\" 02\n"                             // port 1: splitter, K = 2
                    "ff 01 \"S\" 02\n"                             //   sub-port 1: splitter
                    "80 01 \"F\" 00 00 02\n"                       //     flood
                    "02 01 \"T\" 00 90 01 4b 46 7f ff 0c 10 1c\n"  //     temperature
                    "03 01 \"H\" 00 9c 00\n"                       //   sub-port 2: humidity
                    "02 01 \"F\" 00 ff 03\n",                      // port 2
          .plain = header("-128", "1", "F") + "512\n\n" + header("2", "1", "T") + "25.000000\n\n" +
                   header("3", "1", "H") + "0.132586\n\n" + header("2", "1", "F") + "1023\n\n",
          .verbose = kVerboseStart + splitter_line("-2", "2") + splitter_line("-1", "2") +
                     vheader("-128", "1", "F") + "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n" +
                     vheader("2", "1", "T") + temp_raw("90 01") + "25.000000\n\n" +
                     vheader("3", "1", "H") + "2 bytes read:'9c 00'\nRaw Humid:156\n0.132586\n\n" +
                     vheader("2", "1", "F") + "2 bytes read:'03 ff'\n1023\n3.296777 of 3.3v\n\n",
      },
      {
          .name = "splitter_without_subports",
          .script = "01 01 \"S\" 00\n02 01 \"F\" 00 01 00\n",
          .plain = header("2", "1", "F") + "1\n\n",
          .verbose = kVerboseStart + splitter_line("1", "0") + vheader("2", "1", "F") +
                     "2 bytes read:'00 01'\n1\n0.003223 of 3.3v\n\n",
      },
      {
          // K = -1: no sub-port record is read, so the next bytes are port 2's record.
          .name = "splitter_count_ff",
          .script = "01 01 \"S\" ff\n02 01 \"F\" 00 00 04\n",
          .plain = header("2", "1", "F") + "1024\n\n",
          .verbose = kVerboseStart + splitter_line("1", "-1") + vheader("2", "1", "F") +
                     "2 bytes read:'04 00'\n1024\n3.300000 of 3.3v\n\n",
      },
      {
          // K = -128 on port 2: the record that follows it is never read.
          .name = "splitter_count_80",
          .script = "01 01 \"F\" 00 00 00\n02 01 \"S\" 80\n01 01 \"F\" 00 00 02\n",
          .plain = header("1", "1", "F") + "0\n\n",
          .verbose = kVerboseStart + vheader("1", "1", "F") +
                     "2 bytes read:'00 00'\n0\n0.000000 of 3.3v\n\n" + splitter_line("2", "-128"),
      },
      {
          // N = 3: the two bytes after K are taken in with the format string and ignored.
          .name = "splitter_with_extra_format_bytes",
          .script = "01 03 \"S\" 01 \"TH\"\n05 01 \"F\" 00 ff ff\n02 00\n",
          .plain = header("5", "1", "F") + "65535\n\n",
          .verbose = kVerboseStart + splitter_line("1", "1") + vheader("5", "1", "F") +
                     "2 bytes read:'ff ff'\n65535\n211.196777 of 3.3v\n\n",
      },
      splitters_nested("splitters_nested_16_deep", 16, false),
      splitters_nested("splitters_nested_17_deep", 17, true),

      // --- Framing of records ------------------------------------------------------------
      {
          .name = "device_count_zero",
          .script = "01 00\n02 01 \"T\" 00 " + temp_payload("f8 ff") + "\n",
          .plain = header("2", "1", "T") + "-0.500000\n\n",
          .verbose = kVerboseStart + vheader("2", "1", "T") + temp_raw("f8 ff") + "-0.500000\n\n",
      },
      bad_device_count("device_count_7f", "7f"),
      bad_device_count("device_count_80", "80"),
      bad_device_count("device_count_ff", "ff"),
      {
          // N = 3, format T 00 H 00: only T is a device; H was taken in with the format string.
          .name = "zero_byte_early_in_format",
          .script =
              "01 03 \"T\" 00 \"H\" 00\n" + temp_payload("90 01") + "\n02 01 \"F\" 00 00 02\n",
          .plain = header("1", "3", "T") + "25.000000\n\n" + header("2", "1", "F") + "512\n\n",
          .verbose = kVerboseStart + vheader("1", "3", "T") + temp_raw("90 01") + "25.000000\n\n" +
                     vheader("2", "1", "F") + "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n",
      },
      {
          // N = 2 and three letters, no zero byte: the record has the letters received.
          .name = "format_without_zero_byte",
          .script = "01 02 \"THF\"\n" + temp_payload("90 01") + "\n00 02\n00 02\n02 00\n",
          .plain = header("1", "2", "THF") + "25.000000\n54.762741\n512\n\n",
          .verbose = kVerboseStart + vheader("1", "2", "THF") + temp_raw("90 01") +
                     "25.000000\n2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n" +
                     "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n",
      },
      {
          // Stalls longer than the inter-byte timer inside the framing bytes: each framing
          // field is read until all of it is in.
          .name = "framing_reads_wait_out_stalls",
          .script = "01\npause 1.2\n02 \"T\"\npause 1.5\n\"H\" 00\n" + temp_payload("90 01") +
                    "\n00 02\n02 00\n",
          .plain = header("1", "2", "TH") + "25.000000\n54.762741\n\n",
          .verbose = kVerboseStart + vheader("1", "2", "TH") + temp_raw("90 01") +
                     "25.000000\n2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n",
      },
      // A 12-byte format string paced at line rate: a read returns once 9 bytes are in, and
      // the rest must still be taken as format string, not as payload.
      many_floods("format_string_of_12_bytes", 11),
      many_floods("format_string_of_127_bytes", 126),

      // --- Letters that name no device: the record ends, its remaining bytes start the next
      // record --------------------------------------------------------------------------------
      {
          // The humidity payload after 't' is read as port 2's record (port 3, no devices);
          // port 2's own record is never read.
          .name = "unknown_lowercase_t",
          .script = "01 03 \"FtH\" 00\n00 02\n03 00\n02 01 \"F\" 00 ff 03\n",
          .plain = header("1", "3", "FtH") + "512\nERROR: Unknown device 't'\n",
          .verbose = kVerboseStart + vheader("1", "3", "FtH") +
                     "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\nERROR: Unknown device 't'\n",
      },
      {
          // The bytes sent for 'f' and H frame port 2's record (port 2, format F), whose flood
          // payload is the first two bytes of the controller's own port 2 record.
          .name = "unknown_lowercase_f",
          .script = "01 02 \"fH\" 00\n02 01\n46 00\n02 01 \"F\" 00 00 02\n",
          .plain = header("1", "2", "fH") + "ERROR: Unknown device 'f'\n" + header("2", "1", "F") +
                   "258\n\n",
          .verbose = kVerboseStart + vheader("1", "2", "fH") + "ERROR: Unknown device 'f'\n" +
                     vheader("2", "1", "F") + "2 bytes read:'01 02'\n258\n0.831445 of 3.3v\n\n",
      },
      {
          // On the last record: the payload sent for 'h' is never read.
          .name = "unknown_lowercase_h",
          .script = "01 01 \"T\" 00 " + temp_payload("50 05") + "\n02 02 \"Th\" 00 " +
                    temp_payload("90 01") + "\n00 02\n",
          .plain = header("1", "1", "T") + "85.000000\n\n" + header("2", "2", "Th") +
                   "25.000000\nERROR: Unknown device 'h'\n",
          .verbose = kVerboseStart + vheader("1", "1", "T") + temp_raw("50 05") + "85.000000\n\n" +
                     vheader("2", "2", "Th") + temp_raw("90 01") +
                     "25.000000\nERROR: Unknown device 'h'\n",
      },
      {
          .name = "splitter_letter_not_first",
          .script = "01 02 \"TS\" 00 " + temp_payload("6f fe") + "\n02 01 \"H\" 00 00 02\n",
          .plain = header("1", "2", "TS") + "-25.062500\nERROR: Unknown device 'S'\n" +
                   header("2", "1", "H") + "54.762741\n\n",
          .verbose = kVerboseStart + vheader("1", "2", "TS") + temp_raw("6f fe") +
                     "-25.062500\nERROR: Unknown device 'S'\n" + vheader("2", "1", "H") +
                     "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n",
      },

      // --- Read outcomes on the line ------------------------------------------------------
      {
          // The temperature device stalls after 4 bytes; the humidity payload that follows is
          // read whole and corrected with the temperature of a failed read, 25.0 C.
          .name = "temperature_cut_short_by_timer",
          .script = "01 02 \"TH\" 00\n91 01 4b 46\npause 1.5\n00 02\n02 00\n",
          .plain = header("1", "2", "TH") + "ERROR_BYTECOUNT:4 assumed 9\n54.762741\n\n",
          .verbose = kVerboseStart + vheader("1", "2", "TH") +
                     "4 bytes read:'91 01 4b 46 00 00 00 00 00'\nERROR_BYTECOUNT:4 assumed 9\n" +
                     "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n",
      },
      {
          .name = "humidity_cut_short_by_timer",
          .script = "01 02 \"HF\" 00\n9c\npause 1.5\n00 02\n02 00\n",
          .plain = header("1", "2", "HF") + "ERROR_BYTECOUNT:1 assumed 2\n512\n\n",
          .verbose = kVerboseStart + vheader("1", "2", "HF") +
                     "1 bytes read:'9c 00'\nERROR_BYTECOUNT:1 assumed 2\n" +
                     "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n\n",
      },
      {
          .name = "flood_cut_short_by_timer",
          .script = "01 01 \"F\" 00\nff\npause 1.5\n02 01 \"T\" 00 " + temp_payload("00 80") + "\n",
          .plain = header("1", "1", "F") + "ERROR_BYTECOUNT:1 assumed 2\n\n" +
                   header("2", "1", "T") + "-0.000000\n\n",
          .verbose = kVerboseStart + vheader("1", "1", "F") +
                     "1 bytes read:'00 ff'\nERROR_BYTECOUNT:1 assumed 2\n0.821777 of 3.3v\n\n" +
                     vheader("2", "1", "T") + temp_raw("00 80") + "-0.000000\n\n",
      },

      // --- The line's settings --------------------------------------------------------------
      {
          .name = "control_bytes_pass_unchanged",
          .script = kControlBytesScript,
          .plain = kControlBytesPlain,
          .verbose = kControlBytesVerbose,
      },
      {
          // The line starts canonical, echoing, translating, with flow control and two stop
          // bits at 9600: the reader's own settings replace all of it (the log shows them at
          // the request, and no byte echoed back).
          .name = "settings_built_from_zero",
          .script = kControlBytesScript,
          .sim_options = {"--wrong-settings"},
          .plain = kControlBytesPlain,
          .verbose = kControlBytesVerbose,
      },
      {
          // Bytes waiting before the reader starts would frame as port 1's flood record.
          .name = "pending_input_flushed",
          .script = "01 01 \"T\" 00 " + temp_payload("90 01") + "\n02 01 \"H\" 00 00 02\n",
          .sim_options = {"--pending", "01 01 \"F\" 00 00 02 02 00"},
          .plain =
              header("1", "1", "T") + "25.000000\n\n" + header("2", "1", "H") + "54.762741\n\n",
          .verbose = kVerboseStart + vheader("1", "1", "T") + temp_raw("90 01") + "25.000000\n\n" +
                     vheader("2", "1", "H") + "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n",
      },

      // --- The last temperature ---------------------------------------------------------
      {
          // H before any T (25.0 C), T H T H, T F H; port 2's first H does not get port 1's
          // last temperature.
          .name = "humidity_uses_last_temperature_of_its_record",
          .script = "01 05 \"HTHTH\" 00\n00 02\n" + temp_payload("00 00") + "\n00 02\n" +
                    temp_payload("60 ff") + "\n00 02\n" + "02 04 \"HTFH\" 00\n00 02\n" +
                    temp_payload("50 05") + "\n00 02\n00 02\n",
          .plain = header("1", "5", "HTHTH") +
                   "54.762741\n0.000000\n51.958656\n-10.000000\n50.915813\n\n" +
                   header("2", "4", "HTFH") + "54.762741\n85.000000\n512\n62.911133\n\n",
          .verbose =
              kVerboseStart + vheader("1", "5", "HTHTH") +
              "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n" + temp_raw("00 00") +
              "0.000000\n2 bytes read:'00 02'\nRaw Humid:512\n51.958656\n" + temp_raw("60 ff") +
              "-10.000000\n" + "2 bytes read:'00 02'\nRaw Humid:512\n50.915813\n\n" +
              vheader("2", "4", "HTFH") + "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n" +
              temp_raw("50 05") + "85.000000\n2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n" +
              "2 bytes read:'00 02'\nRaw Humid:512\n62.911133\n\n",
      },
      {
          // Neither into a splitter's sub-port records nor from one sub-port record to the next.
          .name = "last_temperature_not_carried_into_subports",
          .script = "01 01 \"T\" 00 " + temp_payload("50 05") + "\n02 01 \"S\" 02\n" +
                    "01 02 \"HT\" 00 00 02 " + temp_payload("60 ff") + "\n" +
                    "02 01 \"H\" 00 00 02\n",
          .plain = header("1", "1", "T") + "85.000000\n\n" + header("1", "2", "HT") +
                   "54.762741\n-10.000000\n\n" + header("2", "1", "H") + "54.762741\n\n",
          .verbose = kVerboseStart + vheader("1", "1", "T") + temp_raw("50 05") + "85.000000\n\n" +
                     splitter_line("2", "2") + vheader("1", "2", "HT") +
                     "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n" + temp_raw("60 ff") +
                     "-10.000000\n\n" + vheader("2", "1", "H") +
                     "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n",
      },

      // --- The watchdog: 25 s after the request, whatever was printed before stays -----------
      {
          .name = "watchdog_silent_controller",
          .script = "silent\n",
          .plain = kWatchdogLine,
          .verbose = kVerboseStart + kWatchdogLine,
          .status = 255,
          .watchdog = true,
      },
      {
          .name = "watchdog_silent_after_port_1",
          .script = "01 02 \"TH\" 00\n" + temp_payload("90 01") + "\n00 02\nsilent\n",
          .plain = header("1", "2", "TH") + "25.000000\n54.762741\n\n" + kWatchdogLine,
          .verbose = kVerboseStart + vheader("1", "2", "TH") + temp_raw("90 01") +
                     "25.000000\n2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n" +
                     kWatchdogLine,
          .status = 255,
          .watchdog = true,
      },
      {
          // The header lines are out before any payload is read.
          .name = "watchdog_silent_after_format_string",
          .script = "01 02 \"TH\" 00\nsilent\n",
          .plain = header("1", "2", "TH") + kWatchdogLine,
          .verbose = kVerboseStart + vheader("1", "2", "TH") + kWatchdogLine,
          .status = 255,
          .watchdog = true,
      },
      {
          // Three bytes of the temperature payload: the timer ends that read, the record
          // closes, and port 2's record never comes.
          .name = "watchdog_silent_in_payload",
          .script = "01 02 \"FT\" 00\n00 02\n91 01 4b\nsilent\n",
          .plain = header("1", "2", "FT") + "512\nERROR_BYTECOUNT:3 assumed 9\n\n" + kWatchdogLine,
          .verbose = kVerboseStart + vheader("1", "2", "FT") +
                     "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n" +
                     "3 bytes read:'91 01 4b 00 00 00 00 00 00'\nERROR_BYTECOUNT:3 assumed 9\n\n" +
                     kWatchdogLine,
          .status = 255,
          .watchdog = true,
      },
      {
          // Two of four format bytes: the record waits for the rest.
          .name = "watchdog_silent_in_format_string",
          .script = "01 03 \"TH\"\nsilent\n",
          .plain = kWatchdogLine,
          .verbose = kVerboseStart + kWatchdogLine,
          .status = 255,
          .watchdog = true,
      },
      {
          // K = 3 and two records follow: the second is port 2's own, taken as sub-port 2.
          .name = "watchdog_splitter_announcing_more_subports",
          .script = "01 01 \"S\" 03\n01 01 \"F\" 00 00 02\n02 01 \"H\" 00 00 02\n",
          .plain = kFloodRecordPlain + header("2", "1", "H") + "54.762741\n\n" + kWatchdogLine,
          .verbose = kVerboseStart + splitter_line("1", "3") + kFloodRecordVerbose +
                     vheader("2", "1", "H") + "2 bytes read:'00 02'\nRaw Humid:512\n54.762741\n\n" +
                     kWatchdogLine,
          .status = 255,
          .watchdog = true,
      },

      // --- No line to talk to ---------------------------------------------------------------
      {
          // The open fails and the setup meets descriptor -1; the request cannot be written.
          .name = "no_device_at_the_path",
          .example = "example.reply",
          .sim_options = {"--line", "absent"},
          .plain = "ERROR: Cannot set serial properties: Bad file descriptor"
                   "ERROR: Unable to configure serial port"
                   "ERROR: Cannot write to sensors\n",
          .verbose = "ERROR: Cannot set serial properties: Bad file descriptor"
                     "ERROR: Unable to configure serial port"
                     "Opening Serial port at -1 Baud\n"
                     "ERROR: Cannot write to sensors\n",
          .err = "can't set serial properties: Bad file descriptor"
                 "Unable to configure serial port: Bad file descriptor",
          .status = 255,
          .log = "received\nexit 255\n",
      },
      {
          // An empty regular file: the setup fails, the request is written to the file, and
          // each port record's first read finds end of file.
          .name = "path_is_not_a_terminal",
          .example = "example.reply",
          .sim_options = {"--line", "file"},
          .plain = "ERROR: Cannot set serial properties: Inappropriate ioctl for device"
                   "ERROR: Unable to configure serial port",
          .verbose = "ERROR: Cannot set serial properties: Inappropriate ioctl for device"
                     "ERROR: Unable to configure serial port"
                     "Opening Serial port at -1 Baud\n"
                     "Written R[82]\n\n"
                     "ERROR: Malformed port record: cut short\n"
                     "ERROR: Malformed port record: cut short\n",
          .err = "can't set serial properties: Inappropriate ioctl for device"
                 "Unable to configure serial port: Inappropriate ioctl for device",
          .status = 0,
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
  const std::string script = script_of(c);
  const std::string log = path("log");
  std::vector<std::string> sim_args = {"--log", log};
  sim_args.insert(sim_args.end(), c.sim_options.begin(), c.sim_options.end());
  sim_args.push_back(script);

  testsupport::Outcome outcome =
      testsupport::run(testsupport::reader_command(build, sim_args, c.reader_args));

  EXPECT_EQ(outcome.out, build.verbose ? c.verbose : c.plain);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  std::string expected_log = c.log;
  if (expected_log.empty())
    expected_log =
        "request 1\n" + kReaderSettings + "received 52\nexit " + std::to_string(c.status) + "\n";
  EXPECT_EQ(testsupport::read_file(log), expected_log);
  if (c.watchdog)
    expect_watchdog_time(outcome);
}

std::string case_name(const ::testing::TestParamInfo<Reader::ParamType>& info) {
  const auto& [c, build] = info.param;
  return std::string(c.name) + "_" + build.name;
}

INSTANTIATE_TEST_SUITE_P(Replies, Reader,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::ValuesIn(testsupport::kBuilds)),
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

  EXPECT_EQ(outcome.out, build.verbose ? c.verbose : c.plain);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  if (c.watchdog)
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
      "splitters_nested_17_deep",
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
