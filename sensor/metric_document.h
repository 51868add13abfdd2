// The metrics document of a pass: Prometheus' text exposition format (0.0.4), made family by
// family from the pass's reads and its own numbers, each line put whole into one text of
// known size. Async-signal-safe, as metric_text.h is, so that the watchdog's handler may make
// it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "metric_readings.h"
#include "metric_text.h"
#include "unix_time.h"

/// The pass's own numbers, as its families show them.
struct Summary {
  int32_t completed;
  int32_t line_setup_failed;
  int32_t request_failed;
  int32_t watchdog;
  int32_t line_busy;
  int32_t out_of_step;
  int32_t unknown_devices;
  int32_t unframed_records;
  UnixTime duration;   ///< from the start of the pass
  UnixTime timestamp;  ///< the end of the pass, Unix time
};

/// Room for the longest line: a device sample's, at most a name of 40 bytes, labels of 130
/// (a path of 17 steps of up to 3 digits, position 126, kind temperature, outcome
/// serial_error) and a number of 24.
inline constexpr size_t kLongestLine = 256;

/// Room for the document of any pass: each reading gives at most three lines, the pass's own
/// lines and every family's HELP and TYPE lines take less than 4096, and the builder asks for
/// room for a longest line before each line.
inline constexpr size_t kDocumentSize = kMaxReadings * 3 * kLongestLine + 4096 + kLongestLine;

/// Puts the document of `reads` and `summary` into the `size` bytes at `storage` and returns
/// its end; null when a line might not fit, which the pass reports as a document it could
/// not write.
const char* build_document(char* storage, size_t size, const PassReads& reads,
                           const Summary& summary);
