// The document as the objects of SENSORPOLL-MIB (mibs/SENSORPOLL-MIB.txt): the pass's scalars
// and the device table, under 1.3.6.1.4.1.32473.1.1, answered for GET and GETNEXT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document.h"
#include "oid.h"

/// The board's water threshold: a flood count at or past it (at or below it with `below`)
/// is water; once water is seen, it ends only with a count past the threshold less the
/// hysteresis (more than the threshold plus it with `below`).
struct WaterSetting {
  int32_t threshold;
  int32_t hysteresis;
  bool below;
};

inline constexpr WaterSetting kDefaultWater{768, 64, false};

/// Whether `count` is water, after a reading that was water or not (`was_wet`).
bool water_after(const WaterSetting& setting, int32_t count, bool was_wet);

/// What the agent is answered from: the document, the water setting, the document's age in
/// seconds and, for each row, whether the last trap check held it wet (null: no check known).
struct View {
  const Document* document;
  WaterSetting water;
  int64_t age_seconds;
  const bool* wet;
};

struct Varbind {
  Oid oid;
  /// The pass_persist type word: "integer", "gauge" or "string".
  const char* type;
  int64_t number;
  /// A string's text (NUL-terminated).
  char text[80];
};

/// The object `oid` (GET), or the first object after it (GETNEXT); false when there is none.
bool find_object(const View& view, const Oid& oid, bool next, Varbind* out);

/// The device's place as sensorpollDevicePlace gives it, "2.1/1" (path / position), into
/// `out` of `room` bytes, NUL-terminated; returns its length.
size_t format_place(const DevicePlace& place, char* out, size_t room);

/// The instance of the device table's `column` for `row`: the row's place as the index, its
/// path as the metrics document's text (a string: its length, then its characters), then its
/// position.
void row_instance(const DeviceRow& row, uint32_t column, Oid* oid);

/// The MIB module's arc `arc` (1.3.6.1.4.1.32473.1.`arc`): its objects, kObjectsArc, and its
/// notifications, kNotificationsArc.
void module_oid(uint32_t arc, Oid* oid);
inline constexpr uint32_t kNotificationsArc = 0;
inline constexpr uint32_t kObjectsArc = 1;

/// Table columns that the trap check names.
inline constexpr uint32_t kColumnPlace = 4;
inline constexpr uint32_t kColumnFloodCount = 10;
/// The water threshold scalar.
inline constexpr uint32_t kScalarWaterThreshold = 10;
