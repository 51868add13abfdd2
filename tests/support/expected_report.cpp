// The plain and the verbose report of a pass, line by line as the readers print them.
#include "expected_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "c_library.h"

namespace testsupport {

const std::string kWatchdogLine = "ERROR: Cannot connect to sensors\n";
const std::string kVerboseStart = "Opening Serial port at 115200 Baud\nWritten R[82]\n\n";

// A temperature register: sixteenths of a degree, 11 bits of magnitude, the sign put on last.
float celsius(uint8_t low, uint8_t high) {
  int reading = static_cast<int16_t>(high << 8 | low);
  bool negative = reading < 0;
  float magnitude = static_cast<float>((negative ? -reading : reading) & 0x7ff) / 16.0f;
  return negative ? -magnitude : magnitude;
}

// Relative humidity from a count of 1/1024 of full scale, corrected for `temperature`; the
// sensor's humidity is held in single precision before the correction.
float relative_humidity(int count, float temperature) {
  float sensor = static_cast<float>((count / 1024.0 - 0.1515) / 0.00636);
  return static_cast<float>(sensor / (1.0546 - 0.00216 * temperature));
}

namespace {

// The labels of the three header lines, and the beginnings and ends of the verbose build's
// other lines of its own, which is_verbose_only_line() also knows them by.
const char* const kLabels[] = {"Port:", "#devices:", "format:"};
// The raw-bytes line: the count the read returned, then the payload buffer's bytes in hex.
const char kRawBytes[] = "%d bytes read:'%s'\n";
const char kRawHumid[] = "Raw Humid:";
const char kVolts[] = " of 3.3v\n";
const char kSplitterMiddle[] = " -- Splitter with ";
const char kSplitterEnd[] = " active ports\n";
const char kMalformed[] = "ERROR: Malformed port record: ";

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The report of both builds, built up together.
struct Texts {
  std::string plain, verbose, err;
  void both(const std::string& line) {
    plain += line;
    verbose += line;
  }
};

// One device's lines; a temperature device's reading becomes the record's last temperature.
void add_read(const DeviceRead& read, float& last_temperature, Texts& out) {
  const Payload payload = payload_of(read);
  const size_t size = payload.buffer.size();
  // The flood device shows its high byte first.
  std::string shown;
  for (size_t i = 0; i < size; ++i) {
    size_t at = read.letter == 'F' ? size - 1 - i : i;
    shown += text(i == 0 ? "%02x" : " %02x", payload.byte(at));
  }
  out.verbose += text(kRawBytes, read.count, shown.c_str());
  switch (payload.outcome) {
    case ReadOutcome::kMissing:
      out.both("ERROR_MISSING\n");
      break;
    case ReadOutcome::kSerialError:
      out.both("ERROR_SERIAL\n");
      break;
    case ReadOutcome::kShort:
      out.both(text("ERROR_BYTECOUNT:%d assumed %zu\n", read.count, size));
      break;
    case ReadOutcome::kComplete:
      break;
  }
  switch (read.letter) {
    case 'T':
      last_temperature = kReferenceTemperature;
      if (payload.whole()) {
        last_temperature = celsius(payload.byte(0), payload.byte(1));
        out.both(fixed_text(last_temperature) + "\n");
      }
      break;
    case 'H':
      if (payload.whole()) {
        out.verbose += kRawHumid + std::to_string(payload.field) + "\n";
        out.both(fixed_text(relative_humidity(payload.field, last_temperature)) + "\n");
      }
      break;
    case 'F':
      if (payload.whole())
        out.both(std::to_string(payload.field) + "\n");
      out.verbose += flood_volts(payload.field) + kVolts;
      break;
  }
}

void add_record(const Record& record, Texts& out) {
  switch (record.kind) {
    case Record::Kind::kEmpty:
      return;
    case Record::Kind::kUnframed:
      out.verbose += kMalformed + record.why + "\n";
      return;
    case Record::Kind::kSplitter:
      out.verbose += "Port:" + std::to_string(record.port) + kSplitterMiddle +
                     std::to_string(static_cast<signed char>(record.format[1])) + kSplitterEnd;
      for (const Record& sub : record.subrecords) add_record(sub, out);
      return;
    case Record::Kind::kDevices:
      break;
  }
  // The format line shows the bytes before the first zero byte.
  const std::string format = record.format.substr(0, record.format.find('\0'));
  const std::string values[] = {std::to_string(record.port), std::to_string(record.count), format};
  for (size_t i = 0; i < 3; ++i) {
    out.plain += values[i] + "\n";
    out.verbose += kLabels[i] + values[i] + "\n";
  }
  float last_temperature = kReferenceTemperature;
  for (const DeviceRead& read : record.reads) add_read(read, last_temperature, out);
  if (record.unknown != 0)
    out.both(text("ERROR: Unknown device '%c'\n", record.unknown));
  else if (!record.open)
    out.both("\n");
}

Texts texts_of(const Pass& pass) {
  Texts out;
  if (pass.setup_error.empty()) {
    out.verbose += "Opening Serial port at 115200 Baud\n";
  } else {
    out.err += setup_failure_error(pass.setup_error);
    out.both(setup_failure_report(pass.setup_error));
    out.verbose += "Opening Serial port at -1 Baud\n";
  }
  if (!pass.request_written) {
    out.both("ERROR: Cannot write to sensors\n");
    return out;
  }
  out.verbose += "Written R[82]\n\n";
  for (const Record& record : pass.records) add_record(record, out);
  if (pass.watchdog)
    out.both(kWatchdogLine);
  return out;
}

bool starts_with(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string setup_failure_report(const std::string& error) {
  return "ERROR: Cannot set serial properties: " + error + "ERROR: Unable to configure serial port";
}

std::string setup_failure_error(const std::string& error) {
  return "can't set serial properties: " + error + "Unable to configure serial port: " + error;
}

Payload payload_of(const DeviceRead& read) {
  Payload payload;
  payload.buffer.assign(read.letter == 'T' ? 9 : 2, '\0');
  if (read.count > 0)
    payload.buffer.replace(0, read.bytes.size(), read.bytes);
  const int size = static_cast<int>(payload.buffer.size());
  payload.outcome = read.count == 0      ? ReadOutcome::kMissing
                    : read.count == size ? ReadOutcome::kComplete
                    : read.count == -1   ? ReadOutcome::kSerialError
                                         : ReadOutcome::kShort;
  payload.field = payload.byte(1) << 8 | payload.byte(0);
  return payload;
}

std::string bytes_of_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 2 <= hex.size(); i += 3)
    bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return bytes;
}

DeviceRead read_of(char letter, const std::string& hex) {
  std::string bytes = bytes_of_hex(hex);
  return {letter, bytes, static_cast<int>(bytes.size())};
}

DeviceRead temperature(int reading) {
  return read_of('T', text("%02x %02x ", reading & 0xff, (reading >> 8) & 0xff) + kScratchpad);
}

DeviceRead humidity(int count) {
  return {'H', {static_cast<char>(count & 0xff), static_cast<char>(count >> 8)}, 2};
}

DeviceRead flood(int count) {
  return {'F', {static_cast<char>(count & 0xff), static_cast<char>(count >> 8)}, 2};
}

DeviceRead missing(char letter) {
  return {letter, "", 0};
}

DeviceRead serial_error(char letter) {
  return {letter, "", -1};
}

Record Record::ended_by(char letter) const {
  Record ended = *this;
  ended.unknown = letter;
  return ended;
}

Record Record::cut_off() const {
  Record cut = *this;
  cut.open = true;
  return cut;
}

Record Record::framed_as(int count_sent, const std::string& format_sent) const {
  Record framed = *this;
  framed.count = count_sent;
  framed.format = format_sent;
  return framed;
}

Record devices(int port, const std::string& letters, const std::vector<DeviceRead>& reads) {
  Record record;
  record.port = port;
  record.count = static_cast<int>(letters.size());
  record.format = letters + '\0';
  record.reads = reads;
  return record;
}

Record empty(int port) {
  Record record;
  record.kind = Record::Kind::kEmpty;
  record.port = port;
  return record;
}

Record splitter(int port, int subports, const std::vector<Record>& subrecords) {
  Record record;
  record.kind = Record::Kind::kSplitter;
  record.port = port;
  record.count = 1;
  record.format = {'S', static_cast<char>(subports)};
  record.subrecords = subrecords;
  return record;
}

Record bad_device_count(int port, int count) {
  Record record;
  record.kind = Record::Kind::kUnframed;
  record.why = "bad device count";
  record.sent = {static_cast<char>(port), static_cast<char>(count)};
  return record;
}

Record too_deep(int port, int subports) {
  Record record;
  record.kind = Record::Kind::kUnframed;
  record.why = "splitters nested too deep";
  record.sent = {static_cast<char>(port), 1, 'S', static_cast<char>(subports)};
  return record;
}

Record cut_short() {
  Record record;
  record.kind = Record::Kind::kUnframed;
  record.why = "cut short";
  return record;
}

std::string bytes_of(const std::vector<Record>& records) {
  std::string bytes;
  for (const Record& record : records) {
    if (record.kind == Record::Kind::kUnframed) {
      bytes += record.sent;
      continue;
    }
    bytes += {static_cast<char>(record.port), static_cast<char>(record.count)};
    bytes += record.format;
    for (const DeviceRead& read : record.reads) bytes += read.bytes;
    bytes += bytes_of(record.subrecords);
  }
  return bytes;
}

namespace {

// Takes `record` into `out` as far as `left` bytes of it come; false when the pass waits in it.
bool take_record(const Record& record, size_t& left, std::vector<Record>& out) {
  const size_t framing =
      record.kind == Record::Kind::kUnframed ? record.sent.size() : 2 + record.format.size();
  if (left < framing)
    return false;
  left -= framing;
  Record taken = record;
  taken.reads.clear();
  taken.subrecords.clear();
  bool whole = true;
  for (const Record& sub : record.subrecords) {
    whole = take_record(sub, left, taken.subrecords);
    if (!whole)
      break;
  }
  for (const DeviceRead& read : record.reads) {
    if (left == 0) {
      taken = taken.cut_off();
      whole = false;
      break;
    }
    const size_t got = std::min(left, read.bytes.size());
    taken.reads.push_back({read.letter, read.bytes.substr(0, got), static_cast<int>(got)});
    left -= got;
  }
  out.push_back(taken);
  return whole;
}

}  // namespace

Pass cut_after(const std::vector<Record>& records, size_t bytes) {
  Pass pass;
  for (const Record& record : records) {
    if (!take_record(record, bytes, pass.records)) {
      pass.watchdog = true;
      break;
    }
  }
  return pass;
}

int exit_status_of(const Pass& pass) {
  return pass.watchdog || !pass.request_written ? 255 : 0;
}

std::vector<Record> example_reply() {
  return {devices(1, "TH", {read_of('T', "91 01 4b 46 7f ff 0f 10 56"), humidity(512)}),
          splitter(2, 2, {devices(1, "F", {flood(512)}), empty(2)})};
}

std::vector<Record> all_devices_reply() {
  return {devices(1, "THFH", {temperature(0xfff8), humidity(400), flood(256), humidity(600)}),
          splitter(2, 3,
                   {devices(1, "HT", {humidity(512), read_of('T', "91 01 4b 46 7f ff 0c 10 56")}),
                    splitter(2, 2, {devices(1, "F", {flood(1023)}), empty(2)})
                        .framed_as(2, std::string("S\x02\0", 3)),
                    devices(3, "tH", {}).ended_by('t')})};
}

Pass pass_of(const std::vector<Record>& records) {
  Pass pass;
  pass.records = records;
  return pass;
}

Pass watchdog_after(const std::vector<Record>& records) {
  Pass pass = pass_of(records);
  pass.watchdog = true;
  return pass;
}

std::string plain_report(const Pass& pass) {
  return texts_of(pass).plain;
}

std::string verbose_report(const Pass& pass) {
  return texts_of(pass).verbose;
}

std::string report(const Pass& pass, bool verbose) {
  return verbose ? verbose_report(pass) : plain_report(pass);
}

std::string error_report(const Pass& pass) {
  return texts_of(pass).err;
}

std::string records_report(const std::vector<Record>& records, bool verbose) {
  Texts out;
  for (const Record& record : records) add_record(record, out);
  return verbose ? out.verbose : out.plain;
}

std::string read_report(const DeviceRead& read, bool verbose, float temperature) {
  Texts out;
  add_read(read, temperature, out);
  return verbose ? out.verbose : out.plain;
}

bool is_verbose_only_line(const std::string& line) {
  if (starts_with(line, kMalformed) || starts_with(line, kRawHumid) || line.ends_with(kVolts))
    return true;
  if (starts_with(line, kLabels[0]) && line.find(kSplitterMiddle) != std::string::npos &&
      line.ends_with(kSplitterEnd)) {
    return true;
  }
  // A raw-bytes line: the text of kRawBytes around a number (%d) and anything (%s).
  const std::string format = kRawBytes;
  const size_t number = format.find("%d"), bytes = format.find("%s");
  const std::string before = format.substr(0, number);
  const std::string between = format.substr(number + 2, bytes - number - 2);
  const std::string after = format.substr(bytes + 2);
  if (!starts_with(line, before) || !line.ends_with(after))
    return false;
  const char* start = line.c_str() + before.size();
  char* end = nullptr;
  std::strtol(start, &end, 10);
  return end != start && line.compare(end - line.c_str(), between.size(), between) == 0 &&
         line.size() >= static_cast<size_t>(end - line.c_str()) + between.size() + after.size();
}

std::string unlabelled(const std::string& line) {
  for (const char* label : kLabels)
    if (starts_with(line, label))
      return line.substr(std::string(label).size());
  return line;
}

}  // namespace testsupport
