// The metrics report: one pass as a Prometheus text exposition (format 0.0.4) document.
//
// Each device read is kept in memory as it comes: its place, its outcome, count and value as
// read. The document is made from them at the end of the pass, family by family (the tables
// kDeviceFamilies and kPassFamilies), each line by one call of its builder (Document), and
// written with write(2) in one piece, or by the watchdog's handler when the alarm ends the
// pass. The handler runs only while the pass waits on the line
// (watchdog.cpp), never while a reading is being stored, and all it does (metric_text.h,
// clock_gettime, write, _exit) is async-signal-safe.
//
// Each device is named by its place: the top-level record (port), the splitter path, the
// position of its letter and its kind. After a short read, an unknown letter or an unframed
// record the rest of the reply may be shifted, so the pass is out of step from there on and
// no later read is exported as a reading.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "metric_text.h"
#include "pass.h"
#include "publish.h"
#include "report.h"
#include "unix_time.h"

namespace {

using namespace std::string_view_literals;

/// Most device reads a pass's document holds; the reads after them make the pass out of
/// step, since the document can no longer say what the rest of the reply was.
constexpr int kMaxReadings = 512;

// A device read as the document shows it.
struct Stored {
  Place place;       // of its record
  uint8_t position;  // of its letter in the record, from 1
  Device device;
  Outcome outcome;
  bool out_of_step;  // read after the pass went out of step: its outcome label says so
  int32_t exported;  // 1: a complete read before the pass went out of step
  int32_t raw;       // the payload's 16-bit field: the flood count
  int32_t count;     // what the read returned
  float value;       // degrees Celsius or percent humidity
};

// The pass's own numbers, as its families show them.
struct Summary {
  int32_t completed;
  int32_t line_setup_failed;
  int32_t request_failed;
  int32_t watchdog;
  int32_t line_busy;
  int32_t out_of_step;
  int32_t unknown_devices;
  int32_t unframed_records;
  UnixTime duration;   // from the start of the pass
  UnixTime timestamp;  // the end of the pass, Unix time
};

enum class Value : uint8_t { kNumber, kCelsius, kRatio };

// A family of one sample per device read: those of one device that the pass exports as
// readings, or every read.
struct DeviceFamily {
  std::string_view name;
  std::string_view help;
  bool every_read;  // or only the exported reads of
  Device device;
  Value value;  // kNumber: `number`; else the read's value
  int32_t Stored::*number;
  bool outcome_label;
};

// The document's device families, in its order.
constexpr DeviceFamily kDeviceFamilies[] = {
    {"sensorpoll_temperature_celsius", "Degrees Celsius.", false, Device::kTemperature,
     Value::kCelsius, nullptr, false},
    {"sensorpoll_humidity_ratio", "Relative humidity / 100.", false, Device::kHumidity,
     Value::kRatio, nullptr, false},
    {"sensorpoll_flood_raw", "Flood count as received.", false, Device::kFlood, Value::kNumber,
     &Stored::raw, false},
    {"sensorpoll_device_read_complete",
     "1: whole payload read.",
     true,
     {},
     Value::kNumber,
     &Stored::exported,
     false},
    {"sensorpoll_device_read_bytes",
     "Bytes the read returned.",
     true,
     {},
     Value::kNumber,
     &Stored::count,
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

// The document's text, put line by line into storage that the builder knows the end of: a
// line that might not fit is left out, and the document is then marked full (which the pass
// reports as a document it could not write). Async-signal-safe, as metric_text.h is.
class Document {
 public:
  void start(char* storage, size_t size) {
    next_ = storage;
    end_ = storage + size;
    full_ = false;
  }

  size_t size(const char* storage) const { return static_cast<size_t>(next_ - storage); }
  bool full() const { return full_; }

  // The HELP and TYPE lines' calls stay out of line: both loops of families make them.
  [[gnu::noinline]] void help(std::string_view name, std::string_view help) {
    if (!room())
      return;
    text("# HELP ");
    text(name);
    text(" ");
    text(help);
    text("\n");
  }

  [[gnu::noinline]] void type(std::string_view name) {
    if (!room())
      return;
    text("# TYPE ");
    text(name);
    text(" gauge\n");
  }

  // name{port="1",path="1.2",position="3",kind="flood"[,outcome="..."]} value
  void sample(const DeviceFamily& family, const Stored& read) {
    if (!room())
      return;
    text(family.name);
    text("{port=\"");
    number(read.place.steps[0]);
    text("\",path=\"");
    for (int step = 0; step <= read.place.depth; ++step) {
      if (step > 0)
        text(".");
      number(read.place.steps[step]);
    }
    text("\",position=\"");
    number(read.position);
    text("\",kind=\"");
    text(kind_label(read.device));
    if (family.outcome_label) {
      text("\",outcome=\"");
      text(outcome_label(read.outcome, read.out_of_step));
    }
    text("\"} ");
    switch (family.value) {
      case Value::kNumber:
        number(read.*family.number);
        break;
      case Value::kCelsius:
        at_cursor([&] { put_sixteenths(read.value); });
        break;
      case Value::kRatio:
        at_cursor([&] { put_percent_as_ratio(read.value); });
        break;
    }
    text("\n");
  }

  // name value
  void sample(std::string_view name, int32_t value) {
    if (!room())
      return;
    text(name);
    text(" ");
    number(value);
    text("\n");
  }

  // name seconds
  void sample(std::string_view name, const UnixTime& time) {
    if (!room())
      return;
    text(name);
    text(" ");
    at_cursor([&] { put_seconds(time.seconds, time.nanoseconds); });
    text("\n");
  }

  // name{label="value"} value
  void sample(std::string_view name, const Label& label, int32_t value) {
    if (!room())
      return;
    text(name);
    text("{");
    text(label.name);
    text("=\"");
    text(label.value);
    text("\"} ");
    number(value);
    text("\n");
  }

 private:
  // Room for the longest line: a device sample's, at most a name of 40 bytes, labels of 130
  // (a path of 17 steps of up to 3 digits, position 126, kind temperature, outcome
  // serial_error) and a number of 24.
  static constexpr size_t kLongestLine = 256;

  // Whether the next line fits; the document is full from the first that might not.
  bool room() {
    if (static_cast<size_t>(end_ - next_) < kLongestLine)
      full_ = true;
    return !full_;
  }

  // A literal piece: its size is known when compiled.
  template <size_t N>
  void text(const char (&piece)[N]) {
    text(std::string_view(piece, N - 1));
  }

  [[gnu::noinline]] void text(std::string_view piece) {
    memcpy(next_, piece.data(), piece.size());
    next_ += piece.size();
  }

  void number(int32_t value) {
    // Most numbers of a document are one digit: the steps of a path, positions, flags.
    if (value >= 0 && value < 10)
      *next_++ = static_cast<char>('0' + value);
    else
      at_cursor([value] { put_int(value); });
  }

  // Runs `put`, a routine of metric_text.h, at the builder's cursor.
  template <typename Put>
  void at_cursor(Put put) {
    text_end = next_;
    put();
    next_ = text_end;
  }

  char* next_ = nullptr;
  char* end_ = nullptr;
  bool full_ = false;
};

struct Pass {
  timespec start;
  int stored;
  Place place;   // of the current record
  int position;  // of the current record's last device letter, from 1
  bool out_of_step;
  int unknown_devices;
  int unframed_records;
  bool line_setup_failed;
  bool request_failed;
  bool line_busy;
  bool written;  // the document has gone out (or failed to)
};

Pass pass;
// The file that the document is published to (--output), or none: standard output.
const char* output;

// Each reading gives at most three lines of less than 256 bytes (a name, its labels, the
// outcome label and a value); the pass's own lines and every family's HELP and TYPE lines
// take less than 4096; and the builder asks for room for a longest line before each.
constexpr size_t kDocumentSize = kMaxReadings * 3 * 256 + 4096 + 256;
// Mapped at the start of the pass, so that the watchdog's handler needs no allocation:
// static storage this size would make the program file larger (the linker aligns a large
// data segment to a page), and a heap would bring the allocator into a static build.
char* storage;
Stored* readings;
Document document;

bool shows(const DeviceFamily& family, const Stored& read) {
  return family.every_read || (read.device == family.device && read.exported != 0);
}

// The time from `start` to `now`.
UnixTime elapsed(const timespec& start, const timespec& now) {
  UnixTime time = {now.tv_sec - start.tv_sec, now.tv_nsec - start.tv_nsec};
  if (time.nanoseconds < 0) {
    --time.seconds;
    time.nanoseconds += 1000000000L;
  }
  return time;
}

// The document of the pass so far, ended as `completed` and `watchdog` say.
void render(bool completed, bool watchdog) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const Summary summary = {completed,
                           pass.line_setup_failed,
                           pass.request_failed,
                           watchdog,
                           pass.line_busy,
                           pass.out_of_step,
                           pass.unknown_devices,
                           pass.unframed_records,
                           elapsed(pass.start, now),
                           unix_time_now()};
  document.start(storage, kDocumentSize);
  // A family's HELP and TYPE lines come before its first sample; a family without samples
  // has none.
  for (const DeviceFamily& family : kDeviceFamilies) {
    bool first = true;
    for (int i = 0; i < pass.stored; ++i) {
      if (!shows(family, readings[i]))
        continue;
      if (first) {
        document.help(family.name, family.help);
        document.type(family.name);
        first = false;
      }
      document.sample(family, readings[i]);
    }
  }
  for (const PassFamily& family : kPassFamilies) {
    document.help(family.name, family.help);
    document.type(family.name);
    if (family.number != nullptr) {
      document.sample(family.name, summary.*family.number);
    } else if (family.time != nullptr) {
      document.sample(family.name, summary.*family.time);
    } else {
      for (const Reason& reason : kReasons)
        document.sample(family.name, {"reason", reason.label}, summary.*reason.failed);
    }
  }
}

// Makes the document and writes it whole, to standard output or published to the output
// file; false when it could not be (errno says why).
bool write_document(bool completed, bool watchdog) {
  if (storage == nullptr) {
    errno = ENOMEM;
    return false;
  }
  render(completed, watchdog);
  if (document.full()) {
    errno = ENOSPC;
    return false;
  }
  const size_t size = document.size(storage);
  return output != nullptr ? publish(storage, size) : write_all(STDOUT_FILENO, storage, size);
}

// The line that says the document is lost, without the system's error text: the watchdog's
// handler puts it out, which must not call stdio or strerror.
void say_not_published() {
  constexpr std::string_view kLost = "sensorpoll-metrics: cannot write the report to ";
  write_all(STDERR_FILENO, kLost.data(), kLost.size());
  write_all(STDERR_FILENO, output, strlen(output));
  write_all(STDERR_FILENO, "\n", 1);
}

// A file at one of the temporary names that this pass did not make and leaves as it is.
void say_left_alone(const char* name) {
  fprintf(stderr,
          "sensorpoll-metrics: %s is no temporary file of this user's (a regular file with one "
          "link): left as it is\n",
          name);
}

}  // namespace

void report_begin() {
  if (storage == nullptr) {
    void* mapped = mmap(nullptr, kDocumentSize + sizeof(Stored) * kMaxReadings,
                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      storage = static_cast<char*>(mapped);
      readings = reinterpret_cast<Stored*>(storage + kDocumentSize);
    }
  }
  pass = {};
  clock_gettime(CLOCK_MONOTONIC, &pass.start);
}

bool report_arguments(int argc, char** argv) {
  if (argc == 1)
    return true;
  if (argc == 3 && strcmp(argv[1], "--output") == 0 && argv[2][0] != '\0') {
    output = argv[2];
    const char* refusal = nullptr;
    if (publish_open(output, say_left_alone, &refusal))
      return true;
    if (refusal != nullptr)
      fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %s\n", output, refusal);
    else
      fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %m\n", output);
    return false;
  }
  fprintf(stderr, "usage: sensorpoll-metrics [--output FILE]\n");
  return false;
}

void report_setup_failed(int error) {
  errno = error;
  fprintf(stderr, kSetupFailedDiagnostic);
  pass.line_setup_failed = true;
}

void report_line(int) {}

void report_request_written(unsigned char) {}

void report_line_busy() {
  pass.line_busy = true;
}

void report_request_failed() {
  pass.request_failed = true;
}

void report_record(const Place& place, int, int, const char*) {
  pass.place = place;
  pass.position = 0;
}

void report_splitter(int, int) {}

void report_device(const Reading& reading) {
  ++pass.position;
  if (readings == nullptr || pass.stored == kMaxReadings) {
    pass.out_of_step = true;
    return;
  }
  Stored& r = readings[pass.stored++];
  r.place = pass.place;
  r.position = static_cast<uint8_t>(pass.position);
  r.device = reading.device;
  r.outcome = reading.outcome;
  r.out_of_step = pass.out_of_step;
  r.exported = !pass.out_of_step && reading.outcome == Outcome::kComplete;
  r.raw = reading.raw;
  r.count = reading.count;
  r.value = reading.value;
  if (reading.outcome == Outcome::kShort)
    pass.out_of_step = true;
}

void report_unknown_device(char) {
  ++pass.unknown_devices;
  pass.out_of_step = true;
}

void report_record_end() {}

void report_unframed(const char*) {
  ++pass.unframed_records;
  pass.out_of_step = true;
}

bool report_end() {
  pass.written = true;
  bool completed = !pass.line_busy && !pass.request_failed && pass.unknown_devices == 0 &&
                   pass.unframed_records == 0;
  if (write_document(completed, false))
    return true;
  if (output != nullptr)
    fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %m\n", output);
  else
    fprintf(stderr, "sensorpoll-metrics: cannot write the report: %m\n");
  return false;
}

// An alarm that comes once the document is out (or while it goes out) ends the pass with
// status -1 and no second document. The exit status tells of a document that could not be
// written; its line on standard error is for the end of a pass that was not cut short.
void report_watchdog() {
  if (!pass.written && !write_document(false, true) && output != nullptr)
    say_not_published();
  _exit(kPassFailed);
}
