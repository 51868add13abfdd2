// The report of one polling pass. The reader's parts deliver what they read, as it happens,
// through these calls; each build links one renderer that turns them into its report: the
// plain and the verbose text (report_text.cpp), or the metrics document (report_metrics.cpp,
// with the reads stored by metric_readings.cpp and the command line read by
// metric_arguments.cpp). A new format is one more renderer.
#pragma once

#include "reading.h"

#ifndef SENSORPOLL_VERBOSE
#define SENSORPOLL_VERBOSE 0
#endif

/// Whether the build's report is the verbose text: the unit tests of the text builds are
/// compiled for one of them, and only the verbose one shows the line's speed.
constexpr bool kVerbose = SENSORPOLL_VERBOSE != 0;

/// Start of the pass (the document's clock starts here).
void report_begin();

/// The program's command line, which only the metrics build reads (`--output FILE`: the
/// document published to FILE rather than written to standard output); the text builds take
/// no arguments and pass over any. False, after saying why on standard error, when the
/// arguments are wrong or the report cannot be put where they say; the pass then ends
/// with kPassFailed before it begins.
bool report_arguments(int argc, char** argv);

/// What every build says on standard error when the line cannot be set up, with no line
/// ends: the setup's line, then the program's, each with the text of the error in errno (%m).
inline constexpr char kSetupFailedDiagnostic[] =
    "can't set serial properties: %mUnable to configure serial port: %m";

/// The line could not be set up: `error` is the error of its open, or of the step that
/// applies its settings. The pass goes on without the line's settings.
void report_setup_failed(int error);

/// The line setup is done; `baud` is the line's speed as it reads back (-1 when unknown),
/// which only the verbose build asks for (kVerbose): the others are given 0.
void report_line(int baud);

/// The request byte went out.
void report_request_written(unsigned char request);

/// Another pass held the line past the wait; the pass ends with kPassFailed after report_end(),
/// nothing written to the line.
void report_line_busy();

/// The request byte could not be written; the pass ends with kPassFailed after report_end().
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
/// with kPassFailed. Called only while the pass waits on the line (from the signal handler) or
/// outside any print (watchdog.cpp).
[[noreturn]] void report_watchdog();
