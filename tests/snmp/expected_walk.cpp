#include "expected_walk.h"

#include <map>
#include <regex>
#include <tuple>

namespace snmptest {

namespace {

// A decimal text times 10^places, rounded half away from zero, as integer text.
std::string scaled(const std::string& text, int places) {
  const bool negative = text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0);
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  fraction.resize(static_cast<size_t>(places) + 1, '0');
  long long value = std::stoll(whole + fraction.substr(0, static_cast<size_t>(places)));
  if (fraction[static_cast<size_t>(places)] >= '5')
    ++value;
  return std::to_string(negative ? -value : value);
}

struct Row {
  std::string port, kind, complete, bytes, outcome, value;
};

}  // namespace

std::string expected_walk(const std::string& document) {
  static const std::regex sample(R"(^(sensorpoll_\w+)(?:\{([^}]*)\})? (\S+)$)");
  static const std::regex label(R"re((\w+)="([^"]*)")re");
  // Rows in the index order: the path's text as a string index (its length, then its
  // characters), then the position.
  using Index = std::tuple<size_t, std::string, int>;
  std::map<Index, Row> rows;
  std::map<std::string, std::string> pass;
  std::string failure = "1";
  bool present = false;
  size_t start = 0;
  while (start < document.size()) {
    size_t end = document.find('\n', start);
    if (end == std::string::npos)
      end = document.size();
    const std::string line = document.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (!std::regex_match(line, match, sample))
      continue;
    const std::string name = match[1], value = match[3];
    std::map<std::string, std::string> labels;
    const std::string label_text = match[2];
    for (std::sregex_iterator i(label_text.begin(), label_text.end(), label), e; i != e; ++i)
      labels[(*i)[1]] = (*i)[2];
    if (labels.count("path") != 0) {
      const std::string& path = labels["path"];
      Row& row = rows[{path.size(), path, std::stoi(labels["position"])}];
      row.port = labels["port"];
      row.kind = labels["kind"] == "temperature" ? "1" : labels["kind"] == "humidity" ? "2" : "3";
      if (name == "sensorpoll_device_read_complete")
        row.complete = value;
      else if (name == "sensorpoll_device_read_bytes") {
        row.bytes = value;
        const char* outcomes[] = {"complete", "short", "missing", "serial_error", "out_of_step"};
        for (int i = 0; i < 5; ++i)
          if (labels["outcome"] == outcomes[i])
            row.outcome = std::to_string(i + 1);
      } else if (name == "sensorpoll_temperature_celsius")
        row.value = scaled(value, 4);
      else if (name == "sensorpoll_humidity_ratio")
        row.value = scaled(value, 5);
      else if (name == "sensorpoll_flood_raw")
        row.value = value;
    } else if (name == "sensorpoll_pass_failure") {
      const char* reasons[] = {"line_setup", "request_write", "watchdog", "line_busy"};
      for (int i = 0; i < 4; ++i)
        if (value == "1" && labels["reason"] == reasons[i])
          failure = std::to_string(i + 2);
    } else {
      pass[name] = value;
      present = present || name == "sensorpoll_pass_completed";
    }
  }
  // An empty subtree: the walk's first GETNEXT goes past the end of the community's view.
  if (!present)
    return kObjects +
           " = No more variables left in this MIB View (It is past the end of the MIB tree)\n";
  const auto truth = [](const std::string& value) { return value == "1" ? "1" : "2"; };
  std::string walk;
  const auto put = [&walk](const std::string& oid, const std::string& value) {
    walk += kObjects + oid + " = " + value + "\n";
  };
  put(".1.1.0", std::string("INTEGER: ") + truth(pass["sensorpoll_pass_completed"]));
  put(".1.2.0", "INTEGER: " + failure);
  put(".1.3.0", std::string("INTEGER: ") + truth(pass["sensorpoll_pass_out_of_step"]));
  put(".1.4.0", "Gauge32: " + scaled(pass["sensorpoll_pass_duration_seconds"], 3));
  const std::string timestamp = pass["sensorpoll_pass_timestamp_seconds"];
  put(".1.5.0", "Gauge32: " + timestamp.substr(0, timestamp.find('.')));
  put(".1.6.0", "INTEGER: AGE");
  put(".1.7.0", "Gauge32: " + std::to_string(rows.size()));
  put(".1.8.0", "Gauge32: " + pass["sensorpoll_unknown_devices"]);
  put(".1.9.0", "Gauge32: " + pass["sensorpoll_unframed_records"]);
  put(".1.10.0", "INTEGER: 768");
  put(".1.11.0", "INTEGER: 64");
  put(".1.12.0", "INTEGER: 1");
  for (int column = 3; column <= 11; ++column) {
    for (const auto& [index, row] : rows) {
      std::string oid = ".2.1." + std::to_string(column) + "." + std::to_string(std::get<0>(index));
      const std::string& path = std::get<1>(index);
      for (char c : path) oid += "." + std::to_string(static_cast<unsigned char>(c));
      const std::string position = std::to_string(std::get<2>(index));
      oid += "." + position;
      const bool value = row.complete == "1" && !row.value.empty();
      switch (column) {
        case 3:
          put(oid, "Gauge32: " + row.port);
          break;
        case 4:
          put(oid, "STRING: \"" + path + "/" + position + "\"");
          break;
        case 5:
          put(oid, "INTEGER: " + row.kind);
          break;
        case 6:
          put(oid, "INTEGER: " + (row.outcome.empty() ? "0" : row.outcome));
          break;
        case 7:
          put(oid, "INTEGER: " + row.bytes);
          break;
        case 8:
        case 9:
        case 10:
          if (value && row.kind == std::to_string(column - 7))
            put(oid, "INTEGER: " + row.value);
          break;
        case 11:
          if (value && row.kind == "3")
            put(oid, std::string("INTEGER: ") + (std::stoll(row.value) >= 768 ? "1" : "2"));
          break;
      }
    }
  }
  // The walk reads past its last object into the end of the community's view.
  const size_t last = walk.rfind('\n', walk.size() - 2) + 1;
  const std::string last_oid = walk.substr(last, walk.find(' ', last) - last);
  return walk + last_oid +
         " = No more variables left in this MIB View (It is past the end of the MIB tree)\n";
}

std::string age_masked(const std::string& walk) {
  static const std::regex age(R"((\.1\.3\.6\.1\.4\.1\.32473\.1\.1\.1\.6\.0 = INTEGER: )-?\d+)");
  return std::regex_replace(walk, age, "$1AGE");
}

}  // namespace snmptest
