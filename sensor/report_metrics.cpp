// The metrics report: one pass as a Prometheus text exposition (format 0.0.4) document.
//
// Each device read is kept in memory as it comes, its labels and value already as text; the
// document is made from them, family by family, and written with write(2) in one piece at the end
// of the pass, or by the watchdog's handler when the alarm ends the pass. The handler runs only
// while the pass waits on the line (watchdog.cpp), never while a reading is being stored, and all
// it does (metric_text.h, clock_gettime, write, _exit) is async-signal-safe.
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
#include <string_view>

#include "flood.h"
#include "metric_text.h"
#include "outcome.h"
#include "report.h"

namespace {

/// Most device reads a pass's document holds; the reads after them make the pass out of
/// step, since the document can no longer say what the rest of the reply was.
constexpr int kMaxReadings = 512;

// The document's families, in its order: the value families in the order of Device, the
// other device families, then the pass's.
enum Family {
  kTemperature,
  kHumidity,
  kFlood,
  kReadComplete,
  kReadBytes,
  kCompleted,
  kFailure,
  kOutOfStep,
  kUnknown,
  kUnframed,
  kDuration,
  kTimestamp,
  kFamilies
};

constexpr struct {
  std::string_view name;
  std::string_view help;
} kFamily[kFamilies] = {
    {"sensorpoll_temperature_celsius", "Degrees Celsius."},
    {"sensorpoll_humidity_ratio", "Relative humidity / 100."},
    {"sensorpoll_flood_raw", "Flood count as received."},
    {"sensorpoll_device_read_complete", "1: whole payload read."},
    {"sensorpoll_device_read_bytes", "Bytes the read returned."},
    {"sensorpoll_pass_completed", "1: both records read to their end."},
    {"sensorpoll_pass_failure", "1: the pass failed for this reason."},
    {"sensorpoll_pass_out_of_step", "1: the rest of the reply is unreliable."},
    {"sensorpoll_unknown_devices", "Letters that named no device."},
    {"sensorpoll_unframed_records", "Records that could not be framed."},
    {"sensorpoll_pass_duration_seconds", "Seconds from the start."},
    {"sensorpoll_pass_timestamp_seconds", "Unix time at the end."},
};

constexpr std::string_view kKinds[] = {"temperature", "humidity",
                                       "flood"};  // in the order of Device
constexpr std::string_view kOutcomes[] = {"complete", "missing", "serial_error",
                                          "short"};  // of Outcome
constexpr std::string_view kReasons[] = {"line_setup", "request_write", "watchdog", "line_busy"};

// A device read as the document shows it: its labels and value as text.
struct Stored {
  Device device;
  bool exported;  // a complete read before the pass went out of step
  int count;
  std::string_view outcome;
  uint8_t labels_size;
  uint8_t value_size;
  // {port="2",path="2.1",position="1",kind="flood": at most 120 bytes (a path of 17 steps
  // of up to 3 digits, position 126, kind temperature)
  char labels[128];
  char value[16];
};

struct Pass {
  timespec start;
  Stored* readings;  // room for kMaxReadings, or none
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

// Mapped at the start of the pass, so that the watchdog's handler needs no allocation:
// static storage this size would make the program file larger on some boards (the linker
// aligns a large data segment to a page), and a heap would bring the allocator into a static
// build. A reading's lines take less than 3 * 256 bytes.
constexpr size_t kDocumentSize = kMaxReadings * 3 * 256 + 4096;
char* document;
Stored* readings;

void header(Text& text, int family) {
  append(text, "# HELP ");
  append(text, kFamily[family].name);
  append(text, " ");
  append(text, kFamily[family].help);
  append(text, "\n# TYPE ");
  append(text, kFamily[family].name);
  append(text, " gauge\n");
}

// A sample line: `name`, `labels` (each with its own braces or none), the value.
void sample(Text& text, int family, std::string_view labels, std::string_view value) {
  append(text, kFamily[family].name);
  append(text, labels);
  append(text, " ");
  append(text, value);
  append(text, "\n");
}

// The document of the pass so far, ended as `completed` and `watchdog` say.
Text render(bool completed, bool watchdog) {
  Text text{document, document != nullptr ? kDocumentSize : 0, 0, false};
  char buffer[160];
  for (int family = kTemperature; family <= kReadBytes; ++family) {
    bool first = true;
    for (int i = 0; i < pass.stored; ++i) {
      const Stored& r = pass.readings[i];
      if (family < kReadComplete && (static_cast<int>(r.device) != family || !r.exported))
        continue;
      if (first)
        header(text, family);
      first = false;
      Text labels{buffer, sizeof buffer, 0, false};
      append(labels, std::string_view(r.labels, r.labels_size));
      if (family == kReadBytes) {
        append(labels, ",outcome=\"");
        append_label_value(labels, r.outcome);
        append(labels, "\"");
      }
      append(labels, "}");
      char number[12];
      Text value{number, sizeof number, 0, false};
      if (family < kReadComplete)
        append(value, std::string_view(r.value, r.value_size));
      else
        append_int(value, family == kReadComplete ? r.exported : r.count);
      sample(text, family, std::string_view(buffer, labels.size),
             std::string_view(number, value.size));
    }
  }
  timespec now[2];
  clock_gettime(CLOCK_MONOTONIC, &now[0]);
  clock_gettime(CLOCK_REALTIME, &now[1]);
  now[0].tv_sec -= pass.start.tv_sec;
  now[0].tv_nsec -= pass.start.tv_nsec;
  if (now[0].tv_nsec < 0) {
    --now[0].tv_sec;
    now[0].tv_nsec += 1000000000L;
  }
  const bool failed[] = {pass.line_setup_failed, pass.request_failed, watchdog, pass.line_busy};
  const int values[] = {completed, 0, pass.out_of_step, pass.unknown_devices,
                        pass.unframed_records};
  for (int family = kCompleted; family < kFamilies; ++family) {
    header(text, family);
    if (family == kFailure) {
      for (int i = 0; i < 4; ++i) {
        Text labels{buffer, sizeof buffer, 0, false};
        append(labels, "{reason=\"");
        append_label_value(labels, kReasons[i]);
        append(labels, "\"}");
        sample(text, family, std::string_view(buffer, labels.size), failed[i] ? "1" : "0");
      }
      continue;
    }
    Text value{buffer, sizeof buffer, 0, false};
    if (family < kDuration) {
      append_int(value, values[family - kCompleted]);
    } else {
      const timespec& t = now[family - kDuration];
      append_seconds(value, static_cast<uint32_t>(t.tv_sec), t.tv_nsec);
    }
    sample(text, family, "", std::string_view(buffer, value.size));
  }
  return text;
}

// Writes the whole document; false when it could not be (errno says why).
bool write_document(const Text& text) {
  if (text.full) {
    errno = ENOMEM;
    return false;
  }
  for (size_t done = 0; done < text.size;) {
    ssize_t n = write(STDOUT_FILENO, text.data + done, text.size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void report_begin() {
  if (document == nullptr) {
    void* storage = mmap(nullptr, kDocumentSize + sizeof(Stored) * kMaxReadings,
                         PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (storage != MAP_FAILED) {
      document = static_cast<char*>(storage);
      readings = reinterpret_cast<Stored*>(document + kDocumentSize);
    }
  }
  pass = {};
  pass.readings = readings;
  clock_gettime(CLOCK_MONOTONIC, &pass.start);
}

void report_setup_failed() {}

void report_line(int, bool configured) {
  pass.line_setup_failed = !configured;
}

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
  if (pass.readings == nullptr || pass.stored == kMaxReadings) {
    pass.out_of_step = true;
    return;
  }
  Stored& r = pass.readings[pass.stored++];
  Outcome outcome = read_outcome(reading.count, payload_size(reading.device));
  r.device = reading.device;
  r.count = reading.count;
  r.exported = !pass.out_of_step && outcome == Outcome::kComplete;
  r.outcome = pass.out_of_step ? "out_of_step" : kOutcomes[static_cast<int>(outcome)];
  // {port="2",path="2.1",position="1",kind="flood"
  Text labels{r.labels, sizeof r.labels, 0, false};
  append(labels, "{port=\"");
  append_unsigned(labels, pass.place.steps[0]);
  append(labels, "\",path=\"");
  for (int i = 0; i <= pass.place.depth; ++i) {
    if (i > 0)
      append(labels, ".");
    append_unsigned(labels, pass.place.steps[i]);
  }
  append(labels, "\",position=\"");
  append_unsigned(labels, static_cast<uint32_t>(pass.position));
  append(labels, "\",kind=\"");
  append_label_value(labels, kKinds[static_cast<int>(r.device)]);
  append(labels, "\"");
  r.labels_size = static_cast<uint8_t>(labels.size);
  Text value{r.value, sizeof r.value, 0, false};
  if (r.device == Device::kTemperature)
    append_sixteenths(value, reading.value);
  else if (r.device == Device::kHumidity)
    append_percent_as_ratio(value, reading.value);
  else
    append_int(value, flood_count(reading.payload));
  r.value_size = static_cast<uint8_t>(value.size);
  if (outcome == Outcome::kShort)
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
  if (write_document(render(completed, false)))
    return true;
  fprintf(stderr, "sensorpoll-metrics: cannot write the report: %m\n");
  return false;
}

// An alarm that comes once the document is out (or while it goes out) ends the pass with
// status -1 and no second document. The exit status tells of a document that could not be
// written; its line on standard error is for the end of a pass that was not cut short.
void report_watchdog() {
  if (!pass.written)
    write_document(render(false, true));
  _exit(255);
}
