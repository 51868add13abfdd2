// The metrics document of a pass, family by family as sensorpoll-metrics groups it.
#include "expected_metrics.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "c_library.h"

namespace testsupport {

namespace {

// One device read as the document shows it.
struct Series {
  std::string labels;   // port="..",path="..",position="..",kind=".."
  std::string outcome;  // complete, missing, serial_error, short, out_of_step
  int bytes;
  std::string value;  // for a complete read
  char letter;
};

// What the document holds of a pass, gathered in the order of the reply.
struct Gathered {
  std::vector<Series> series;
  bool out_of_step = false;
  int unknown = 0;
  int unframed = 0;
};

const char* kind_of(char letter) {
  return letter == 'T' ? "temperature" : letter == 'H' ? "humidity" : "flood";
}

const char* outcome_of(ReadOutcome outcome) {
  const std::pair<ReadOutcome, const char*> kLabels[] = {
      {ReadOutcome::kComplete, "complete"},
      {ReadOutcome::kMissing, "missing"},
      {ReadOutcome::kSerialError, "serial_error"},
      {ReadOutcome::kShort, "short"}};
  for (const auto& [known, label] : kLabels)
    if (known == outcome)
      return label;
  return "?";
}

void gather_reads(const Record& record, const std::string& path, Gathered& out) {
  float last_temperature = kReferenceTemperature;
  int position = 0;
  for (const DeviceRead& read : record.reads) {
    const Payload payload = payload_of(read);
    Series s;
    s.letter = read.letter;
    s.labels = "port=\"" + path.substr(0, 1) + "\",path=\"" + path + "\",position=\"" +
               std::to_string(++position) + "\",kind=\"" + kind_of(read.letter) + "\"";
    s.outcome = out.out_of_step ? "out_of_step" : outcome_of(payload.outcome);
    s.bytes = read.count;
    if (read.letter == 'T') {
      last_temperature =
          payload.whole() ? celsius(payload.byte(0), payload.byte(1)) : kReferenceTemperature;
      s.value = celsius_text(last_temperature);
    } else if (read.letter == 'H') {
      s.value = ratio_text(relative_humidity(payload.field, last_temperature));
    } else {
      s.value = std::to_string(payload.field);
    }
    out.series.push_back(s);
    if (payload.outcome == ReadOutcome::kShort)
      out.out_of_step = true;
  }
}

void gather(const Record& record, const std::string& path, Gathered& out) {
  switch (record.kind) {
    case Record::Kind::kEmpty:
      return;
    case Record::Kind::kUnframed:
      ++out.unframed;
      out.out_of_step = true;
      return;
    case Record::Kind::kSplitter:
      for (size_t i = 0; i < record.subrecords.size(); ++i)
        gather(record.subrecords[i], path + "." + std::to_string(i + 1), out);
      return;
    case Record::Kind::kDevices:
      gather_reads(record, path, out);
      if (record.unknown != 0) {
        ++out.unknown;
        out.out_of_step = true;
      }
      return;
  }
}

std::string family(const std::string& name, const std::string& help) {
  return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

std::string gauge(const std::string& name, const std::string& help, const std::string& value) {
  return family(name, help) + name + " " + value + "\n";
}

std::string values(const Gathered& g, char letter, const std::string& name,
                   const std::string& help) {
  std::string lines;
  for (const Series& s : g.series)
    if (s.letter == letter && s.outcome == "complete")
      lines += name + "{" + s.labels + "} " + s.value + "\n";
  return lines.empty() ? "" : family(name, help) + lines;
}

}  // namespace

std::string celsius_text(float degrees) {
  // Four decimals hold a sixteenth exactly.
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(degrees));
  std::string value = text;
  value.erase(value.find_last_not_of('0') + 1);
  if (value.back() == '.')
    value.pop_back();
  return value;
}

std::string ratio_text(float percent) {
  std::string digits = fixed_text(percent);
  const std::string sign = digits[0] == '-' ? "-" : "";
  digits.erase(0, sign.size());
  digits.erase(digits.size() - 7, 1);  // the point before the six decimals
  digits.insert(0, 9, '0');
  std::string ratio = digits.substr(0, digits.size() - 8) + "." + digits.substr(digits.size() - 8);
  ratio.erase(0, std::min(ratio.find_first_not_of('0'), ratio.find('.') - 1));
  ratio.erase(ratio.find_last_not_of('0') + 1);
  if (ratio.back() == '.')
    ratio.pop_back();
  return sign + ratio;
}

std::string metrics_document(const Pass& pass, const MetricsEnd& end) {
  Gathered g;
  if (pass.request_written) {
    for (size_t i = 0; i < pass.records.size(); ++i)
      gather(pass.records[i], std::to_string(i + 1), g);
  }
  std::string d;
  d += values(g, 'T', "sensorpoll_temperature_celsius", "Degrees Celsius.");
  d += values(g, 'H', "sensorpoll_humidity_ratio", "Relative humidity / 100.");
  d += values(g, 'F', "sensorpoll_flood_raw", "Flood count as received.");
  if (!g.series.empty()) {
    d += family("sensorpoll_device_read_complete", "1: whole payload read.");
    for (const Series& s : g.series)
      d += "sensorpoll_device_read_complete{" + s.labels + "} " +
           (s.outcome == "complete" ? "1" : "0") + "\n";
    d += family("sensorpoll_device_read_bytes", "Bytes the read returned.");
    for (const Series& s : g.series)
      d += "sensorpoll_device_read_bytes{" + s.labels + ",outcome=\"" + s.outcome + "\"} " +
           std::to_string(s.bytes) + "\n";
  }
  const bool completed =
      pass.request_written && !pass.watchdog && !end.line_busy && g.unknown == 0 && g.unframed == 0;
  d += gauge("sensorpoll_pass_completed", "1: both records read to their end.",
             completed ? "1" : "0");
  d += family("sensorpoll_pass_failure", "1: the pass failed for this reason.");
  const std::pair<const char*, bool> reasons[] = {{"line_setup", !pass.setup_error.empty()},
                                                  {"request_write", !pass.request_written},
                                                  {"watchdog", pass.watchdog},
                                                  {"line_busy", end.line_busy}};
  for (const auto& [reason, failed] : reasons)
    d += std::string("sensorpoll_pass_failure{reason=\"") + reason + "\"} " + (failed ? "1" : "0") +
         "\n";
  d += gauge("sensorpoll_pass_out_of_step", "1: the rest of the reply is unreliable.",
             g.out_of_step ? "1" : "0");
  d += gauge("sensorpoll_unknown_devices", "Letters that named no device.",
             std::to_string(g.unknown));
  d += gauge("sensorpoll_unframed_records", "Records that could not be framed.",
             std::to_string(g.unframed));
  d += gauge("sensorpoll_pass_duration_seconds", "Seconds from the start.", "T");
  d += gauge("sensorpoll_pass_timestamp_seconds", "Unix time at the end.", "T");
  return d;
}

}  // namespace testsupport
