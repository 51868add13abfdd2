// The document's families are the tables kDeviceFamilies and kPassFamilies, in the
// document's order; each line is one call of its builder below, which asks the text for room
// for a longest line, then puts the line's pieces at its cursor.
//
// Each device is named by its place: the top-level record (port), the splitter path, the
// position of its letter and its kind.
#include "metric_document.h"

#include <cstring>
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

// The document being built: its one cursor, which the numbers of metric_text.h move too.
Text text;

// Whether the next line fits: room for a longest line. Out of line: every line asks.
[[gnu::noinline]] bool room() {
  return text_room(text, kLongestLine);
}

// A piece of a line: put() of metric_text.h, kept here as the builder's own, since its calls
// are the document's most frequent: within this file they pass nothing but the piece, and on
// the board they need no call between files (through the global offset table).
[[gnu::noinline]] void put_piece(std::string_view piece) {
  memcpy(text.next, piece.data(), piece.size());
  text.next += piece.size();
}

// A literal piece: its size is known when compiled, and a single character (a line's end, a
// path's dot) is stored as it is.
template <size_t N>
void put_literal(const char (&piece)[N]) {
  if constexpr (N == 2)
    *text.next++ = piece[0];
  else
    put_piece(std::string_view(piece, N - 1));
}

// A number of more than one digit: out of the way of the one-digit numbers' path.
[[gnu::noinline]] void put_long_number(int32_t value) {
  put_int(text, value);
}

void put_number(int32_t value) {
  // Most numbers of a document are one digit: the steps of a path, positions, flags.
  if (value >= 0 && value < 10)
    *text.next++ = static_cast<char>('0' + value);
  else
    put_long_number(value);
}

// The HELP and TYPE lines' calls stay out of line: both loops of families make them.
[[gnu::noinline]] void put_help(std::string_view name, std::string_view help) {
  if (!room())
    return;
  put_piece("# HELP "sv);
  put_piece(name);
  put_literal(" ");
  put_piece(help);
  put_literal("\n");
}

[[gnu::noinline]] void put_type(std::string_view name) {
  if (!room())
    return;
  put_piece("# TYPE "sv);
  put_piece(name);
  put_literal(" gauge\n");
}

// name{port="1",path="1.2",position="3",kind="flood"[,outcome="..."]} value
void put_sample(const DeviceFamily& family, const StoredRead& read) {
  if (!room())
    return;
  put_piece(family.name);
  put_literal("{port=\"");
  put_number(read.place.steps[0]);
  put_literal("\",path=\"");
  for (int step = 0; step <= read.place.depth; ++step) {
    if (step > 0)
      put_literal(".");
    put_number(read.place.steps[step]);
  }
  put_literal("\",position=\"");
  put_number(read.position);
  put_literal("\",kind=\"");
  put_piece(kind_label(read.device));
  if (family.outcome_label) {
    put_literal("\",outcome=\"");
    put_piece(outcome_label(read.outcome, read.out_of_step));
  }
  put_literal("\"} ");
  switch (family.value) {
    case Value::kNumber:
      put_number(read.*family.number);
      break;
    case Value::kCelsius:
      put_sixteenths(text, read.value);
      break;
    case Value::kRatio:
      put_percent_as_ratio(text, read.value);
      break;
  }
  put_literal("\n");
}

// name value
void put_sample(std::string_view name, int32_t value) {
  if (!room())
    return;
  put_piece(name);
  put_literal(" ");
  put_number(value);
  put_literal("\n");
}

// name seconds
void put_sample(std::string_view name, const UnixTime& time) {
  if (!room())
    return;
  put_piece(name);
  put_literal(" ");
  put_seconds(text, time.seconds, time.nanoseconds);
  put_literal("\n");
}

// name{label="value"} value
void put_sample(std::string_view name, const Label& label, int32_t value) {
  if (!room())
    return;
  put_piece(name);
  put_literal("{");
  put_piece(label.name);
  put_literal("=\"");
  put_piece(label.value);
  put_literal("\"} ");
  put_number(value);
  put_literal("\n");
}

bool shows(const DeviceFamily& family, const StoredRead& read) {
  return family.every_read || (read.device == family.device && read.exported != 0);
}

}  // namespace

const char* build_document(char* storage, size_t size, const PassReads& reads,
                           const Summary& summary) {
  text_start(text, storage, size);
  // A family's HELP and TYPE lines come before its first sample; a family without samples
  // has none.
  for (const DeviceFamily& family : kDeviceFamilies) {
    bool first = true;
    for (int i = 0; i < reads.stored; ++i) {
      if (!shows(family, reads.reads[i]))
        continue;
      if (first) {
        put_help(family.name, family.help);
        put_type(family.name);
        first = false;
      }
      put_sample(family, reads.reads[i]);
    }
  }
  for (const PassFamily& family : kPassFamilies) {
    put_help(family.name, family.help);
    put_type(family.name);
    if (family.number != nullptr) {
      put_sample(family.name, summary.*family.number);
    } else if (family.time != nullptr) {
      put_sample(family.name, summary.*family.time);
    } else {
      for (const Reason& reason : kReasons)
        put_sample(family.name, {"reason", reason.label}, summary.*reason.failed);
    }
  }
  return text.full ? nullptr : text.next;
}
