// The report of one polling pass. The reader's parts deliver what they read, as it happens,
// through these calls; each build links one renderer that turns them into its report: the
// plain and the verbose text (report_text.cpp), or the metrics document (report_metrics.cpp).
// A new format is one more renderer.
#pragma once

#include <cstdint>

#include "port_record.h"

#ifndef SENSORPOLL_VERBOSE
#define SENSORPOLL_VERBOSE 0
#endif

/// The text build a unit test is compiled for: the verbose one or the plain one.
constexpr bool kVerbose = SENSORPOLL_VERBOSE != 0;

enum class Device : uint8_t { kTemperature, kHumidity, kFlood };

/// The bytes of a device's payload.
constexpr int payload_size(Device device) {
  return device == Device::kTemperature ? 9 : 2;
}

/// A device's one payload read: what the read returned and, when complete, its value.
struct Reading {
  Device device;
  int count;               ///< what the read returned: bytes, 0 or -1
  const uint8_t* payload;  ///< the whole payload buffer (9 or 2 bytes), zeros where unread
  float value;             ///< degrees Celsius or percent humidity, when complete (not flood)
};

/// Start of the pass (the document's clock starts here).
void report_begin();

/// The program's command line, which only the metrics build reads (`--output FILE`: the
/// document published to FILE rather than written to standard output); the text builds take
/// no arguments and pass over any. False, after saying why on standard error, when the
/// arguments are wrong or the report cannot be put where they say; the pass then ends with
/// -1 before it begins.
bool report_arguments(int argc, char** argv);

/// The line setup could not apply its settings; errno is the apply step's error.
void report_setup_failed();

/// The line setup is done (`configured` or not) on line `fd`.
void report_line(int fd, bool configured);

/// The request byte went out.
void report_request_written(unsigned char request);

/// Another pass held the line past the wait; the pass ends with -1 after report_end(),
/// nothing written to the line.
void report_line_busy();

/// The request byte could not be written; the pass ends with -1 after report_end().
void report_request_failed();

/// A record's header: its port byte, device count and format string (up to its zero byte).
/// The device reads and the unknown letter that follow belong to it.
void report_record(const Place& place, int port, int devices, const char* format);

/// A splitter record announcing `subports` sub-port records.
void report_splitter(int port, int subports);

/// The next device letter of the current record was read.
void report_device(const Reading& reading);

/// A letter that names no device ended the current record.
void report_unknown_device(char letter);

/// The current record's letters were all read.
void report_record_end();

/// A record could not be framed (`why`) and ended at once.
void report_unframed(const char* why);

/// Puts out what is left of the report at the end of the pass. False, after saying so on
/// standard error, when the report could not be written.
bool report_end();

/// The watchdog ended the pass: puts out the report with its ending and ends the process
/// with status -1. Called only while the pass waits on the line (from the signal handler) or
/// outside any print (watchdog.cpp).
[[noreturn]] void report_watchdog();
