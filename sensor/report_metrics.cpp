// The metrics report: one pass as a Prometheus text exposition (format 0.0.4) document.
//
// Each device read is kept in memory as it comes: its labels as text, its count and value as
// read. The document is made from them at the end of the pass, family by family, each line
// from its family's format, and written with write(2) in one piece, or by the watchdog's
// handler when the alarm ends the pass. The handler runs only while the pass waits on the line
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

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "flood.h"
#include "metric_text.h"
#include "outcome.h"
#include "publish.h"
#include "report.h"
#include "unix_time.h"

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

// Each family's name and help text (the name up to the first space), and the format of its
// lines (emit()).
constexpr struct {
  std::string_view text;
  const char* format;
} kFamily[kFamilies] = {
    {"sensorpoll_temperature_celsius Degrees Celsius.", "%n%l} %c\n"},
    {"sensorpoll_humidity_ratio Relative humidity / 100.", "%n%l} %r\n"},
    {"sensorpoll_flood_raw Flood count as received.", "%n%l} %d\n"},
    {"sensorpoll_device_read_complete 1: whole payload read.", "%n%l} %d\n"},
    {"sensorpoll_device_read_bytes Bytes the read returned.", "%n%l,outcome=\"%s\"} %d\n"},
    {"sensorpoll_pass_completed 1: both records read to their end.", "%n %d\n"},
    {"sensorpoll_pass_failure 1: the pass failed for this reason.", "%n{reason=\"%s\"} %d\n"},
    {"sensorpoll_pass_out_of_step 1: the rest of the reply is unreliable.", "%n %d\n"},
    {"sensorpoll_unknown_devices Letters that named no device.", "%n %d\n"},
    {"sensorpoll_unframed_records Records that could not be framed.", "%n %d\n"},
    {"sensorpoll_pass_duration_seconds Seconds from the start.", "%n %t\n"},
    {"sensorpoll_pass_timestamp_seconds Unix time at the end.", "%n %t\n"},
};

// The length of each family's name.
constexpr auto kNameSize = [] {
  std::array<uint8_t, kFamilies> sizes{};
  for (int family = 0; family < kFamilies; ++family)
    sizes[family] = static_cast<uint8_t>(kFamily[family].text.find(' '));
  return sizes;
}();

constexpr std::string_view kKinds[] = {"temperature", "humidity", "flood"};  // of Device
constexpr int kOutOfStepOutcome = 4;
constexpr std::string_view kOutcomes[] = {"complete", "missing", "serial_error", "short",
                                          "out_of_step"};  // of Outcome, then out of step
constexpr std::string_view kReasons[] = {"line_setup", "request_write", "watchdog", "line_busy"};

template <size_t N>
constexpr bool all_plain(const std::string_view (&values)[N]) {
  for (std::string_view value : values)
    if (!is_plain_label_value(value))
      return false;
  return true;
}
// The label values that are not numbers go into the document as they are.
static_assert(all_plain(kKinds) && all_plain(kOutcomes) && all_plain(kReasons));

// A device read as the document shows it.
struct Stored {
  Device device;
  bool exported;    // a complete read before the pass went out of step
  uint8_t outcome;  // of kOutcomes
  uint8_t labels_size;
  float value;         // degrees Celsius or percent humidity
  int32_t numbers[3];  // the flood count, the read complete (1 or 0), the read's count
  // {port="2",path="2.1",position="1",kind="flood": at most 118 bytes (a path of 17 steps
  // of up to 3 digits, position 126, kind temperature)
  char labels[120];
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
UnixTime times[2];  // the pass's duration and its end (Unix time), as the document shows them
// The file that the document is published to (--output), or none: standard output.
const char* output;

// Each reading gives at most three lines of less than 256 bytes (a name, its labels, the
// outcome label and a value); the pass's own lines and every family's HELP and TYPE lines
// take less than 4096.
constexpr size_t kDocumentSize = kMaxReadings * 3 * 256 + 4096;
// Mapped at the start of the pass, so that the watchdog's handler needs no allocation:
// static storage this size would make the program file larger (the linker aligns a large
// data segment to a page), and a heap would bring the allocator into a static build.
char* document;
Stored* readings;

// What the directives of a format stand for.
struct Line {
  int family;
  const Stored* reading;
  std::string_view text;
  const int32_t* numbers;
};

// Puts `format` at text_end: its characters as they are, each directive as what it stands
// for in `line`:
//   %h the family's name and help   %n the family's name   %l the reading's labels
//   %c the reading's value in degrees Celsius   %r the reading's humidity as a ratio
//   %s the text   %d the next of the numbers   %t the family's time in seconds
//   %p the current record's path
void emit(const char* format, const Line& line) {
  const int32_t* numbers = line.numbers;
  for (; *format != 0; ++format) {
    if (*format != '%') {
      *text_end++ = *format;
      continue;
    }
    switch (*++format) {
      case 'h':
        put(kFamily[line.family].text);
        break;
      case 'n':
        put(kFamily[line.family].text.data(), kNameSize[line.family]);
        break;
      case 'l':
        put(line.reading->labels, line.reading->labels_size);
        break;
      case 'c':
        put_sixteenths(line.reading->value);
        break;
      case 'r':
        put_percent_as_ratio(line.reading->value);
        break;
      case 's':
        put(line.text);
        break;
      case 'd':
        put_int(*numbers++);
        break;
      case 't':
        put_seconds(times[line.family - kDuration].seconds,
                    times[line.family - kDuration].nanoseconds);
        break;
      case 'p':
        for (int i = 0; i <= pass.place.depth; ++i) {
          put_unsigned(pass.place.steps[i]);
          *text_end++ = '.';
        }
        --text_end;  // the last step's point
        break;
    }
  }
}

// The document of the pass so far, ended as `completed` and `watchdog` say, from `document`
// to text_end.
void render(bool completed, bool watchdog) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  times[0] = {now.tv_sec - pass.start.tv_sec, now.tv_nsec - pass.start.tv_nsec};
  if (times[0].nanoseconds < 0) {
    --times[0].seconds;
    times[0].nanoseconds += 1000000000L;
  }
  times[1] = unix_time_now();
  // The pass's numbers in the order of its lines.
  const int32_t values[] = {
      completed,      pass.line_setup_failed, pass.request_failed,  watchdog,
      pass.line_busy, pass.out_of_step,       pass.unknown_devices, pass.unframed_records};
  const int32_t* next_value = values;
  text_end = document;
  for (int family = 0; family < kFamilies; ++family) {
    const bool device = family < kCompleted;
    const int series = device ? pass.stored : family == kFailure ? 4 : 1;
    bool first = true;
    for (int i = 0; i < series; ++i) {
      Line line{family, nullptr, {}, next_value};
      if (device) {
        const Stored& r = readings[i];
        if (family < kReadComplete && (static_cast<int>(r.device) != family || !r.exported))
          continue;
        // The value families' formats take no number.
        line = {family, &r, kOutcomes[r.outcome],
                &r.numbers[family < kFlood ? 0 : family - kFlood]};
      } else {
        if (family == kFailure)
          line.text = kReasons[i];
        if (family < kDuration)
          ++next_value;
      }
      // A family's HELP and TYPE lines come before its first line; a family without lines
      // has none.
      if (first)
        emit("# HELP %h\n# TYPE %n gauge\n", line);
      first = false;
      emit(kFamily[family].format, line);
    }
  }
}

// Makes the document and writes it whole, to standard output or published to the output
// file; false when it could not be (errno says why).
bool write_document(bool completed, bool watchdog) {
  if (document == nullptr) {
    errno = ENOMEM;
    return false;
  }
  render(completed, watchdog);
  const size_t size = static_cast<size_t>(text_end - document);
  return output != nullptr ? publish(document, size) : write_all(STDOUT_FILENO, document, size);
}

// The line that says the document is lost, without the system's error text: the watchdog's
// handler puts it out, which must not call stdio or strerror.
void say_not_published() {
  constexpr std::string_view kLost = "sensorpoll-metrics: cannot write the report to ";
  write_all(STDERR_FILENO, kLost.data(), kLost.size());
  write_all(STDERR_FILENO, output, strlen(output));
  write_all(STDERR_FILENO, "\n", 1);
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
  clock_gettime(CLOCK_MONOTONIC, &pass.start);
}

bool report_arguments(int argc, char** argv) {
  if (argc == 1)
    return true;
  if (argc == 3 && strcmp(argv[1], "--output") == 0 && argv[2][0] != '\0') {
    output = argv[2];
    if (publish_open(output))
      return true;
    fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %m\n", output);
    return false;
  }
  fprintf(stderr, "usage: sensorpoll-metrics [--output FILE]\n");
  return false;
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
  if (readings == nullptr || pass.stored == kMaxReadings) {
    pass.out_of_step = true;
    return;
  }
  Stored& r = readings[pass.stored++];
  Outcome outcome = read_outcome(reading.count, payload_size(reading.device));
  r.device = reading.device;
  r.exported = !pass.out_of_step && outcome == Outcome::kComplete;
  r.outcome =
      static_cast<uint8_t>(pass.out_of_step ? kOutOfStepOutcome : static_cast<int>(outcome));
  r.value = reading.value;
  r.numbers[0] = flood_count(reading.payload);
  r.numbers[1] = r.exported;
  r.numbers[2] = reading.count;
  const int32_t numbers[] = {pass.place.steps[0], pass.position};
  text_end = r.labels;
  emit("{port=\"%d\",path=\"%p\",position=\"%d\",kind=\"%s\"",
       {0, nullptr, kKinds[static_cast<int>(r.device)], numbers});
  r.labels_size = static_cast<uint8_t>(text_end - r.labels);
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
  _exit(255);
}
