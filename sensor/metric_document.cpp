// The document's families are the tables kDeviceFamilies and kPassFamilies, in the
// document's order; each line is one call of its builder below, which asks the text for room
// for a longest line, then puts the line's pieces at its cursor.
//
// Each device is named by its place: the top-level record (port), the splitter path, the
// position of its letter and its kind.
#include "metric_document.h"

#include <string_view>

namespace {

using namespace std::string_view_literals;

enum class Value : uint8_t { kNumber, kCelsius, kRatio };

// A family of one sample per device read: those of one device that the pass exports as
// readings, or every read.
struct DeviceFamily {
  std::string_view name;
  std::string_view help;
  bool every_read;  // or only the exported reads of
  Device device;
  Value value;  // kNumber: `number`; else the read's value
  int32_t StoredRead::*number;
  bool outcome_label;
};

// The document's device families, in its order.
constexpr DeviceFamily kDeviceFamilies[] = {
    {"sensorpoll_temperature_celsius", "Degrees Celsius.", false, Device::kTemperature,
     Value::kCelsius, nullptr, false},
    {"sensorpoll_humidity_ratio", "Relative humidity / 100.", false, Device::kHumidity,
     Value::kRatio, nullptr, false},
    {"sensorpoll_flood_raw", "Flood count as received.", false, Device::kFlood, Value::kNumber,
     &StoredRead::raw, false},
    {"sensorpoll_device_read_complete",
     "1: whole payload read.",
     true,
     {},
     Value::kNumber,
     &StoredRead::exported,
     false},
    {"sensorpoll_device_read_bytes",
     "Bytes the read returned.",
     true,
     {},
     Value::kNumber,
     &StoredRead::count,
     true},
};

// Why a pass failed, as the failure family's reason label says it.
struct Reason {
  std::string_view label;
  int32_t Summary::*failed;
};

constexpr Reason kReasons[] = {
    {"line_setup", &Summary::line_setup_failed},
    {"request_write", &Summary::request_failed},
    {"watchdog", &Summary::watchdog},
    {"line_busy", &Summary::line_busy},
};

// A family of the pass: one sample of a number or a time, or one for each failure reason.
struct PassFamily {
  std::string_view name;
  std::string_view help;
  int32_t Summary::*number;  // or
  UnixTime Summary::*time;   // or, with neither, the failure reasons
};

// The document's pass families, in its order, after the device families.
constexpr PassFamily kPassFamilies[] = {
    {"sensorpoll_pass_completed", "1: both records read to their end.", &Summary::completed,
     nullptr},
    {"sensorpoll_pass_failure", "1: the pass failed for this reason.", nullptr, nullptr},
    {"sensorpoll_pass_out_of_step", "1: the rest of the reply is unreliable.",
     &Summary::out_of_step, nullptr},
    {"sensorpoll_unknown_devices", "Letters that named no device.", &Summary::unknown_devices,
     nullptr},
    {"sensorpoll_unframed_records", "Records that could not be framed.", &Summary::unframed_records,
     nullptr},
    {"sensorpoll_pass_duration_seconds", "Seconds from the start.", nullptr, &Summary::duration},
    {"sensorpoll_pass_timestamp_seconds", "Unix time at the end.", nullptr, &Summary::timestamp},
};

constexpr std::string_view kind_label(Device device) {
  return device == Device::kTemperature ? "temperature"sv
         : device == Device::kHumidity  ? "humidity"sv
                                        : "flood"sv;
}

constexpr std::string_view outcome_label(Outcome outcome, bool out_of_step) {
  if (out_of_step)
    return "out_of_step"sv;
  switch (outcome) {
    case Outcome::kComplete:
      return "complete"sv;
    case Outcome::kMissing:
      return "missing"sv;
    case Outcome::kSerialError:
      return "serial_error"sv;
    case Outcome::kShort:
      break;
  }
  return "short"sv;
}

// The label values that are not numbers go into the document as they are.
constexpr bool all_label_values_plain() {
  for (Device device : {Device::kTemperature, Device::kHumidity, Device::kFlood})
    if (!is_plain_label_value(kind_label(device)))
      return false;
  for (Outcome outcome :
       {Outcome::kComplete, Outcome::kMissing, Outcome::kSerialError, Outcome::kShort})
    for (bool out_of_step : {false, true})
      if (!is_plain_label_value(outcome_label(outcome, out_of_step)))
        return false;
  for (const Reason& reason : kReasons)
    if (!is_plain_label_value(reason.label))
      return false;
  return true;
}
static_assert(all_label_values_plain());

// A label of a sample: its name and value.
struct Label {
  std::string_view name;
  std::string_view value;
};

// A literal piece: its size is known when compiled.
template <size_t N>
void put_literal(Text& text, const char (&piece)[N]) {
  put(text, piece, N - 1);
}

void put_number(Text& text, int32_t value) {
  // Most numbers of a document are one digit: the steps of a path, positions, flags.
  if (value >= 0 && value < 10)
    *text.next++ = static_cast<char>('0' + value);
  else
    put_int(text, value);
}

// The HELP and TYPE lines' calls stay out of line: both loops of families make them.
[[gnu::noinline]] void put_help(Text& text, std::string_view name, std::string_view help) {
  if (!text_room(text, kLongestLine))
    return;
  put_literal(text, "# HELP ");
  put(text, name);
  put_literal(text, " ");
  put(text, help);
  put_literal(text, "\n");
}

[[gnu::noinline]] void put_type(Text& text, std::string_view name) {
  if (!text_room(text, kLongestLine))
    return;
  put_literal(text, "# TYPE ");
  put(text, name);
  put_literal(text, " gauge\n");
}

// name{port="1",path="1.2",position="3",kind="flood"[,outcome="..."]} value
void put_sample(Text& text, const DeviceFamily& family, const StoredRead& read) {
  if (!text_room(text, kLongestLine))
    return;
  put(text, family.name);
  put_literal(text, "{port=\"");
  put_number(text, read.place.steps[0]);
  put_literal(text, "\",path=\"");
  for (int step = 0; step <= read.place.depth; ++step) {
    if (step > 0)
      put_literal(text, ".");
    put_number(text, read.place.steps[step]);
  }
  put_literal(text, "\",position=\"");
  put_number(text, read.position);
  put_literal(text, "\",kind=\"");
  put(text, kind_label(read.device));
  if (family.outcome_label) {
    put_literal(text, "\",outcome=\"");
    put(text, outcome_label(read.outcome, read.out_of_step));
  }
  put_literal(text, "\"} ");
  switch (family.value) {
    case Value::kNumber:
      put_number(text, read.*family.number);
      break;
    case Value::kCelsius:
      put_sixteenths(text, read.value);
      break;
    case Value::kRatio:
      put_percent_as_ratio(text, read.value);
      break;
  }
  put_literal(text, "\n");
}

// name value
void put_sample(Text& text, std::string_view name, int32_t value) {
  if (!text_room(text, kLongestLine))
    return;
  put(text, name);
  put_literal(text, " ");
  put_number(text, value);
  put_literal(text, "\n");
}

// name seconds
void put_sample(Text& text, std::string_view name, const UnixTime& time) {
  if (!text_room(text, kLongestLine))
    return;
  put(text, name);
  put_literal(text, " ");
  put_seconds(text, time.seconds, time.nanoseconds);
  put_literal(text, "\n");
}

// name{label="value"} value
void put_sample(Text& text, std::string_view name, const Label& label, int32_t value) {
  if (!text_room(text, kLongestLine))
    return;
  put(text, name);
  put_literal(text, "{");
  put(text, label.name);
  put_literal(text, "=\"");
  put(text, label.value);
  put_literal(text, "\"} ");
  put_number(text, value);
  put_literal(text, "\n");
}

bool shows(const DeviceFamily& family, const StoredRead& read) {
  return family.every_read || (read.device == family.device && read.exported != 0);
}

}  // namespace

void build_document(Text& text, const PassReads& reads, const Summary& summary) {
  // A family's HELP and TYPE lines come before its first sample; a family without samples
  // has none.
  for (const DeviceFamily& family : kDeviceFamilies) {
    bool first = true;
    for (int i = 0; i < reads.stored; ++i) {
      if (!shows(family, reads.reads[i]))
        continue;
      if (first) {
        put_help(text, family.name, family.help);
        put_type(text, family.name);
        first = false;
      }
      put_sample(text, family, reads.reads[i]);
    }
  }
  for (const PassFamily& family : kPassFamilies) {
    put_help(text, family.name, family.help);
    put_type(text, family.name);
    if (family.number != nullptr) {
      put_sample(text, family.name, summary.*family.number);
    } else if (family.time != nullptr) {
      put_sample(text, family.name, summary.*family.time);
    } else {
      for (const Reason& reason : kReasons)
        put_sample(text, family.name, {"reason", reason.label}, summary.*reason.failed);
    }
  }
}
