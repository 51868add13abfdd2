// The reads of a pass as the metrics document shows them, kept as they come: each device
// read with its place, its outcome, count and value, and what else the pass met. The report
// calls of the reads fill them in (metric_readings.cpp); the document is made from them at
// the end of the pass (metric_document.h).
//
// After a short read, an unknown letter or an unframed record the rest of the reply may be
// shifted, so the pass is out of step from there on and no later read is exported as a
// reading.
#pragma once

#include <cstdint>

#include "reading.h"

/// Most device reads a pass's document holds; the reads after them make the pass out of
/// step, since the document can no longer say what the rest of the reply was.
inline constexpr int kMaxReadings = 512;

/// A device read as the document shows it.
struct StoredRead {
  Place place;       ///< of its record
  uint8_t position;  ///< of its letter in the record, from 1
  Device device;
  Outcome outcome;
  bool out_of_step;  ///< read after the pass went out of step: its outcome label says so
  int32_t exported;  ///< 1: a complete read before the pass went out of step
  int32_t raw;       ///< the payload's 16-bit field: the flood count
  int32_t count;     ///< what the read returned
  float value;       ///< degrees Celsius or percent humidity
};

/// What a pass has read and met so far.
struct PassReads {
  StoredRead* reads;  ///< room for kMaxReadings, or null: none could be had
  int stored;
  Place place;   ///< of the current record
  int position;  ///< of the current record's last device letter, from 1
  bool out_of_step;
  int unknown_devices;
  int unframed_records;
  bool line_setup_failed;
  bool request_failed;
  bool line_busy;
};

/// This pass's reads. The watchdog's handler reads them only while the pass waits on the
/// line (watchdog.cpp), never while a read is being stored.
/// Hidden, as all the program's own definitions are: said on the declaration too, so that
/// the other files reach it directly, not through the global offset table.
[[gnu::visibility("hidden")]] extern PassReads pass_reads;

/// Starts the reads of a pass, to be stored in `reads` (room for kMaxReadings, or null).
inline void start_reads(StoredRead* reads) {
  pass_reads = {};
  pass_reads.reads = reads;
}
