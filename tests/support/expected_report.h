// The reports that the readers print for a pass, built from a model of the pass: the records
// that the reader frames, in order, with the read outcome of each device, and how the pass
// starts and ends. Every suite takes its expected report text from here, so that each line's
// format is written once in the tests. Each rendering is a function over the same model, which
// holds all that one needs: a record's place is its path in the tree (port 1 or 2 at the top,
// the sub-port records of a splitter below it), a read's position is its place among its
// record's reads (the letters are read in order, and a letter that names no device ends them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

/// One device read: its letter and what the read returned.
struct DeviceRead {
  char letter;        ///< 'T', 'H' or 'F'
  std::string bytes;  ///< the bytes that the read returned (the rest of the buffer stays 0)
  int count;          ///< the read's result: bytes.size(), or 0 (missing), -1 (serial error)
};

/// The temperature that a record's humidity devices are corrected with until a temperature
/// device of the record has returned a whole reading.
inline constexpr float kReferenceTemperature = 25.0f;

/// How a device read ended, by the count it returned: all of the payload, none of it (0), an
/// error (-1), or some of it.
enum class ReadOutcome { kComplete, kMissing, kSerialError, kShort };

/// A device read as the reader holds it, which every rendering of it starts from.
struct Payload {
  std::string buffer;  ///< the payload's size (9 or 2 bytes): the bytes read, zeros where unread
  ReadOutcome outcome;
  int field;  ///< the buffer's first two bytes, low byte first: a register or a count

  uint8_t byte(size_t i) const { return static_cast<uint8_t>(buffer[i]); }
  bool whole() const { return outcome == ReadOutcome::kComplete; }
};

/// What the reader holds after `read`.
Payload payload_of(const DeviceRead& read);

/// The degrees Celsius of a temperature register, and the relative humidity in percent of a
/// humidity count at a temperature, as the reader computes them.
float celsius(uint8_t low, uint8_t high);
float relative_humidity(int count, float temperature);

/// The bytes of a hexadecimal text such as "91 01 4b" (pairs, spaces between them).
std::string bytes_of_hex(const std::string& hex);

/// The rest of a temperature device's scratchpad (payload bytes 2 to 8) in the payloads that
/// temperature(int) makes.
inline const char kScratchpad[] = "4b 46 7f ff 0c 10 1c";

/// Reads that return whole payloads: of a temperature device, its raw reading (16 bits, as
/// the device sends it) then kScratchpad; of a humidity or a flood device, its count.
DeviceRead temperature(int reading);
DeviceRead humidity(int count);
DeviceRead flood(int count);
/// A read that returned exactly the bytes of `hex`: whole or short.
DeviceRead read_of(char letter, const std::string& hex);
/// A read that returned 0 (missing) or -1 (serial error).
DeviceRead missing(char letter);
DeviceRead serial_error(char letter);

/// One port record as the reader frames it.
struct Record {
  enum class Kind {
    kDevices,   ///< header lines, then its devices
    kEmpty,     ///< device count 0: nothing is printed
    kSplitter,  ///< sub-port records follow
    kUnframed,  ///< a record that could not be framed: it ends at once
  };
  Kind kind = Kind::kDevices;
  int port = 0;                    ///< the port byte, as a signed value
  int count = 0;                   ///< the device count byte, as a signed value
  std::string format;              ///< the format string's bytes as sent (count + 1 of them)
  std::vector<DeviceRead> reads;   ///< kDevices: the devices read, in the order of the letters
  char unknown = 0;                ///< a letter that names no device and ended the record
  bool open = false;               ///< the pass ended (watchdog) before the record did
  std::vector<Record> subrecords;  ///< kSplitter: the sub-port records read
  std::string why;                 ///< kUnframed: what was wrong
  std::string sent;                ///< kUnframed: the bytes that the reader took in for it

  /// The record with the device count and format string bytes given as sent (a format string
  /// whose zero byte comes early or not at all, a splitter's bytes after its sub-port count).
  Record framed_as(int count, const std::string& format) const;
  /// The record, ended by `letter`, which names no device, after the reads it has.
  Record ended_by(char letter) const;
  /// The record, in which the pass ended (the watchdog) after the reads it has.
  Record cut_off() const;
};

/// A record of devices whose format string is `letters` and a zero byte.
Record devices(int port, const std::string& letters, const std::vector<DeviceRead>& reads);
/// A record of device count 0.
Record empty(int port);
/// A splitter record (device count 1) announcing `subports`, and the sub-port records read.
Record splitter(int port, int subports, const std::vector<Record>& subrecords = {});
/// Records that cannot be framed: a device count outside 1..126; a splitter nested deeper
/// than the reader follows; framing reads that met the end of the line.
Record bad_device_count(int port, int count);
Record too_deep(int port, int subports);
Record cut_short();

/// The bytes of records as the controller sends them (what a record of devices reads is its
/// payloads; a cut-short record sends nothing).
std::string bytes_of(const std::vector<Record>& records);

/// One polling pass.
struct Pass {
  std::vector<Record> records = {};  ///< the top-level records read: port 1's, then port 2's
  bool watchdog = false;             ///< the watchdog ended the pass after these records
  /// The line could not be set up: the system's text for the error (empty: it was set up).
  std::string setup_error = {};
  bool request_written = true;  ///< false: the request could not be written
};

/// The reader's exit status after the pass.
int exit_status_of(const Pass& pass);

/// A pass over a line that was set up, with these records and a normal end.
Pass pass_of(const std::vector<Record>& records);
/// The same, ended by the watchdog after the records.
Pass watchdog_after(const std::vector<Record>& records);

/// The pass over a reply of `records` that stops after its first `bytes` bytes: a framing
/// read that does not get all its bytes waits, and so does a device read that gets none of
/// them, until the watchdog ends the pass; a device read that gets some of them returns them
/// when the inter-byte timer runs out (a short read), and the pass goes on.
Pass cut_after(const std::vector<Record>& records, size_t bytes);

/// What each report build prints on standard output for the pass.
std::string plain_report(const Pass& pass);
std::string verbose_report(const Pass& pass);
/// The same by the build: verbose or not.
std::string report(const Pass& pass, bool verbose);
/// The lines, with no line ends, that both text builds print on standard output, and every
/// build on standard error, when the line cannot be set up with the system's text `error`.
std::string setup_failure_report(const std::string& error);
std::string setup_failure_error(const std::string& error);

/// What both builds print on standard error.
std::string error_report(const Pass& pass);

/// Parts of a report, for the unit tests of the readers' parts: the lines that the build
/// (verbose or not) prints for records as a pass reads them (the pass's first and last lines
/// left out), and for one device read, a humidity device's value corrected with `temperature`.
std::string records_report(const std::vector<Record>& records, bool verbose);
std::string read_report(const DeviceRead& read, bool verbose,
                        float temperature = kReferenceTemperature);

/// The records of the simulator's example replies (sim/examples), as the reader frames them.
std::vector<Record> example_reply();
std::vector<Record> all_devices_reply();

/// The watchdog's line, and what the verbose build prints before the first record on a line
/// that was set up.
extern const std::string kWatchdogLine;
extern const std::string kVerboseStart;

/// Whether a line of the records in a verbose report (with its line end; kVerboseStart taken
/// off the report) is one that the plain build leaves out, and the line as the plain build
/// prints it (a header line's label taken off).
bool is_verbose_only_line(const std::string& line);
std::string unlabelled(const std::string& line);

}  // namespace testsupport
