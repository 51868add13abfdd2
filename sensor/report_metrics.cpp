// The metrics report: one pass as a Prometheus text exposition (format 0.0.4) document.
//
// The pass's readings are kept in memory as they come and the document is made from them
// and written with write(2) in one piece at the end of the pass, or by the watchdog's
// handler when the alarm ends it. The handler runs only while the pass waits on the line
// (watchdog.cpp), never while a reading is being stored, and everything it does (the text
// of metric_text.h, clock_gettime, write, _exit) is async-signal-safe.
//
// Each device is named by its place: the top-level record (port), the splitter path, the
// position of its letter and its kind. After a short read, an unknown letter or an unframed
// record the rest of the reply may be shifted, so the pass is out of step from there on and
// no later read is exported as a reading.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "flood.h"
#include "metric_text.h"
#include "outcome.h"
#include "report.h"

namespace {

constexpr const char* kProgramName = "sensorpoll-metrics";

/// Most device reads a pass's document holds; the reads after them make the pass out of
/// step, since the document can no longer say what the rest of the reply was.
constexpr int kMaxReadings = 512;

struct Stored {
  Place place;
  uint8_t position;  // of the letter in its format string, from 1
  Device device;
  int8_t count;
  bool out_of_step;  // read after the pass went out of step
  float value;
  uint16_t flood;
};

struct Pass {
  timespec start;
  Stored readings[kMaxReadings];
  int stored;
  Place place;  // of the current record
  int position;
  bool out_of_step;
  int unknown_devices;
  int unframed_records;
  bool line_setup_failed;
  bool request_failed;
};

Pass pass;

// Room for every line of every reading (the longest line is well under 256 bytes) and the
// pass's own lines.
char document[kMaxReadings * 3 * 256 + 4096];

const char* kind_of(Device device) {
  switch (device) {
    case Device::kTemperature:
      return "temperature";
    case Device::kHumidity:
      return "humidity";
    case Device::kFlood:
      break;
  }
  return "flood";
}

const char* outcome_of(const Stored& r) {
  if (r.out_of_step)
    return "out_of_step";
  switch (read_outcome(r.count, payload_size(r.device))) {
    case Outcome::kComplete:
      return "complete";
    case Outcome::kMissing:
      return "missing";
    case Outcome::kSerialError:
      return "serial_error";
    case Outcome::kShort:
      break;
  }
  return "short";
}

bool is_value(const Stored& r) {
  return !r.out_of_step && read_outcome(r.count, payload_size(r.device)) == Outcome::kComplete;
}

void family(Text& text, const char* name, const char* help) {
  append(text, "# HELP ");
  append(text, name);
  append(text, " ");
  append(text, help);
  append(text, "\n# TYPE ");
  append(text, name);
  append(text, " gauge\n");
}

void label(Text& text, const char* name, const char* value) {
  append(text, name);
  append(text, "=\"");
  append_label_value(text, value);
  append(text, "\"");
}

void label(Text& text, const char* name, int value) {
  char digits[12];
  Text number{digits, sizeof digits - 1, 0, false};
  append_int(number, value);
  digits[number.size] = '\0';
  label(text, name, digits);
}

// name{port="2",path="2.1",position="1",kind="flood"[,outcome="..."]}
void device_series(Text& text, const char* name, const Stored& r, bool with_outcome) {
  char path[4 * (kMaxSplitterDepth + 1)];
  Text steps{path, sizeof path - 1, 0, false};
  for (int i = 0; i <= r.place.depth; ++i) {
    if (i > 0)
      append(steps, ".");
    append_int(steps, r.place.steps[i]);
  }
  path[steps.size] = '\0';
  append(text, name);
  append(text, "{");
  label(text, "port", r.place.steps[0]);
  append(text, ",");
  label(text, "path", path);
  append(text, ",");
  label(text, "position", r.position);
  append(text, ",");
  label(text, "kind", kind_of(r.device));
  if (with_outcome) {
    append(text, ",");
    label(text, "outcome", outcome_of(r));
  }
  append(text, "} ");
}

void values(Text& text, Device device, const char* name, const char* help) {
  bool any = false;
  for (int i = 0; i < pass.stored; ++i) {
    const Stored& r = pass.readings[i];
    if (r.device != device || !is_value(r))
      continue;
    if (!any)
      family(text, name, help);
    any = true;
    device_series(text, name, r, false);
    if (device == Device::kTemperature)
      append_sixteenths(text, r.value);
    else if (device == Device::kHumidity)
      append_percent_as_ratio(text, r.value);
    else
      append_int(text, r.flood);
    append(text, "\n");
  }
}

void reads(Text& text) {
  if (pass.stored == 0)
    return;
  family(text, "sensorpoll_device_read_complete",
         "1 when the device's one payload read delivered its whole payload, else 0.");
  for (int i = 0; i < pass.stored; ++i) {
    device_series(text, "sensorpoll_device_read_complete", pass.readings[i], false);
    append(text, is_value(pass.readings[i]) ? "1\n" : "0\n");
  }
  family(text, "sensorpoll_device_read_bytes",
         "Bytes the device's one payload read returned (-1 serial error, 0 missing).");
  for (int i = 0; i < pass.stored; ++i) {
    device_series(text, "sensorpoll_device_read_bytes", pass.readings[i], true);
    append_int(text, pass.readings[i].count);
    append(text, "\n");
  }
}

void gauge(Text& text, const char* name, const char* help, int64_t value) {
  family(text, name, help);
  append(text, name);
  append(text, " ");
  append_int(text, value);
  append(text, "\n");
}

void seconds(Text& text, const char* name, const char* help, const timespec& t) {
  family(text, name, help);
  append(text, name);
  append(text, " ");
  append_seconds(text, t.tv_sec, t.tv_nsec);
  append(text, "\n");
}

// The document of the pass so far, ended as `completed` and `watchdog` say.
Text render(bool completed, bool watchdog) {
  Text text{document, sizeof document, 0, false};
  values(text, Device::kTemperature, "sensorpoll_temperature_celsius",
         "Temperature of a device, in degrees Celsius.");
  values(text, Device::kHumidity, "sensorpoll_humidity_ratio",
         "Relative humidity of a device (the report's percent / 100), corrected for the last "
         "temperature of its record.");
  values(text, Device::kFlood, "sensorpoll_flood_raw", "Flood count of a device, as received.");
  reads(text);
  gauge(text, "sensorpoll_pass_completed", "1 when both port records were read to their end.",
        completed);
  const char* failure = "sensorpoll_pass_failure";
  family(text, failure, "1 when the pass failed for this reason.");
  const struct {
    const char* reason;
    bool failed;
  } reasons[] = {{"line_setup", pass.line_setup_failed},
                 {"request_write", pass.request_failed},
                 {"watchdog", watchdog},
                 {"line_busy", false}};
  for (const auto& r : reasons) {
    append(text, failure);
    append(text, "{");
    label(text, "reason", r.reason);
    append(text, r.failed ? "} 1\n" : "} 0\n");
  }
  gauge(text, "sensorpoll_pass_out_of_step",
        "1 once a short read, an unknown letter or an unframed record made the rest of the "
        "reply unreliable; no value read after it is exported.",
        pass.out_of_step);
  gauge(text, "sensorpoll_unknown_devices", "Device letters in this pass that named no device.",
        pass.unknown_devices);
  gauge(text, "sensorpoll_unframed_records", "Port records in this pass that could not be framed.",
        pass.unframed_records);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec duration = {};
  duration.tv_sec = now.tv_sec - pass.start.tv_sec;
  duration.tv_nsec = now.tv_nsec - pass.start.tv_nsec;
  if (duration.tv_nsec < 0) {
    --duration.tv_sec;
    duration.tv_nsec += 1000000000L;
  }
  seconds(text, "sensorpoll_pass_duration_seconds",
          "Time from the program's start to the end of the pass.", duration);
  clock_gettime(CLOCK_REALTIME, &now);
  seconds(text, "sensorpoll_pass_timestamp_seconds",
          "Unix time at the end of the pass, by the board's clock.", now);
  return text;
}

// Writes the whole document; false when it could not be (errno says why).
bool write_document(const Text& text) {
  if (text.full) {
    errno = ENOBUFS;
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
  pass = {};
  clock_gettime(CLOCK_MONOTONIC, &pass.start);
}

void report_setup_failed() {}

void report_line(int, bool configured) {
  pass.line_setup_failed = !configured;
}

void report_request_written(unsigned char) {}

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
  if (pass.stored == kMaxReadings) {
    pass.out_of_step = true;
    return;
  }
  Stored& r = pass.readings[pass.stored++];
  r.place = pass.place;
  r.position = static_cast<uint8_t>(pass.position);
  r.device = reading.device;
  r.count = static_cast<int8_t>(reading.count);
  r.out_of_step = pass.out_of_step;
  r.value = reading.value;
  r.flood = static_cast<uint16_t>(flood_count(reading.payload));
  if (read_outcome(reading.count, payload_size(reading.device)) == Outcome::kShort)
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
  bool completed = !pass.request_failed && pass.unknown_devices == 0 && pass.unframed_records == 0;
  if (write_document(render(completed, false)))
    return true;
  fprintf(stderr, "%s: cannot write the report: %m\n", kProgramName);
  return false;
}

void report_watchdog() {
  if (!write_document(render(false, true))) {
    static const char kLost[] = "sensorpoll-metrics: cannot write the report\n";
    ssize_t ignored = write(STDERR_FILENO, kLost, sizeof kLost - 1);
    (void)ignored;
  }
  _exit(255);
}
