/*
 * Answers GET and GETNEXT for one object identifier from a View. find_object builds the
 * candidates' identifiers in ascending order and compares them with the requested one; scalar and
 * cell then supply the value or report that the object does not exist, which GET takes as no
 * answer and GETNEXT steps over. No position is kept between requests, so a walk searches from the
 * first scalar each time. The document's rows must stand in index order, since GETNEXT takes the
 * first greater identifier it meets.
 */
#include "mib_view.h"

#include <cstdio>
#include <cstring>

void module_oid(uint32_t arc, Oid* oid) {
  static constexpr uint32_t kModule[] = {1, 3, 6, 1, 4, 1, 32473, 1};
  oid->length = 0;
  for (uint32_t subid : kModule) oid_append(oid, subid);
  oid_append(oid, arc);
}

namespace {

constexpr uint32_t kPassGroup = 1;
constexpr uint32_t kDeviceTable = 2;
// SMIv2 truth values: false is 2, not 0.
constexpr int kTrue = 1, kFalse = 2;

void set_number(Varbind* out, const char* type, int64_t number) {
  out->type = type;
  out->number = number;
  out->text[0] = '\0';
}

int truth(bool value) {
  return value ? kTrue : kFalse;
}

// The pass's scalar `subid`; false for one that does not exist.
bool scalar(const View& view, uint32_t subid, Varbind* out) {
  const Document& document = *view.document;
  switch (subid) {
    case 1:
      set_number(out, "integer", truth(document.completed));
      return true;
    case 2:
      set_number(out, "integer", static_cast<int>(document.failure));
      return true;
    case 3:
      set_number(out, "integer", truth(document.out_of_step));
      return true;
    case 4:
      set_number(out, "gauge", document.duration_ms);
      return true;
    case 5:
      // A gauge is an unsigned 32-bit number, so the time is held to that range: -5 gives 0 and
      // 4294967296 gives 4294967295.
      set_number(out, "gauge",
                 document.timestamp < 0            ? 0
                 : document.timestamp > UINT32_MAX ? UINT32_MAX
                                                   : document.timestamp);
      return true;
    case 6:
      // The age is negative when the file's modification time lies ahead of the clock; beyond 32
      // bits it stays at the nearer limit.
      set_number(out, "integer",
                 view.age_seconds > INT32_MAX   ? INT32_MAX
                 : view.age_seconds < INT32_MIN ? INT32_MIN
                                                : view.age_seconds);
      return true;
    case 7:
      set_number(out, "gauge", document.row_count + document.rows_left_out);
      return true;
    case 8:
      set_number(out, "gauge", document.unknown_devices);
      return true;
    case 9:
      set_number(out, "gauge", document.unframed_records);
      return true;
    case kScalarWaterThreshold:
      set_number(out, "integer", view.water.threshold);
      return true;
    case 11:
      set_number(out, "integer", view.water.hysteresis);
      return true;
    case 12:
      // An enumeration, not a truth value: below gives 2, where truth() would give 1.
      set_number(out, "integer", view.water.below ? 2 : 1);
      return true;
  }
  return false;
}
// The highest case of scalar(); find_object asks for none beyond it, so a new scalar needs this
// raised too.
constexpr uint32_t kLastScalar = 12;

// The table's column `column` of row `index`; false where the row has no such object (the
// value columns exist only for a complete read of their kind).
bool cell(const View& view, int index, uint32_t column, Varbind* out) {
  const DeviceRow& row = view.document->rows[index];
  const bool value = row.complete && row.has_value;
  switch (column) {
    case 3:
      set_number(out, "gauge", row.place.path[0]);
      return true;
    case kColumnPlace: {
      out->type = "string";
      out->number = 0;
      format_place(row.place, out->text, sizeof out->text);
      return true;
    }
    case 5:
      set_number(out, "integer", static_cast<int>(row.kind));
      return true;
    case 6:
      set_number(out, "integer", static_cast<int>(row.outcome));
      return true;
    case 7:
      set_number(out, "integer", row.read_bytes);
      return true;
    case 8:
    case 9:
    case kColumnFloodCount:
      // Each value column serves one kind, whose number is the column less 7: column 10 exists
      // only for rows of kind 3. Renumbering the kinds would move values to other columns.
      if (!value || static_cast<int>(row.kind) != static_cast<int>(column) - 7)
        return false;
      set_number(out, "integer", row.value);
      return true;
    case 11: {
      if (!value || row.kind != Kind::kFlood)
        return false;
      // With no trap check to go by, the row counts as dry before, so the plain threshold applies.
      const bool was_wet = view.wet != nullptr && view.wet[index];
      set_number(out, "integer", truth(water_after(view.water, row.value, was_wet)));
      return true;
    }
  }
  return false;
}
constexpr uint32_t kFirstColumn = 3, kLastColumn = 11;

void scalar_instance(uint32_t subid, Oid* oid) {
  module_oid(kObjectsArc, oid);
  oid_append(oid, kPassGroup);
  oid_append(oid, subid);
  // A scalar's single instance ends in 0; the identifier without it names no object.
  oid_append(oid, 0);
}

}  // namespace

bool water_after(const WaterSetting& setting, int32_t count, bool was_wet) {
  // Hysteresis counts only while wet: with 768 and 64, a dry row turns wet at 768 and a wet one
  // stays wet down to 704. The sums are taken in 64 bits, so no pair of 32-bit settings overflows.
  const int64_t margin = was_wet ? setting.hysteresis : 0;
  if (setting.below)
    return count <= int64_t{setting.threshold} + margin;
  return count >= int64_t{setting.threshold} - margin;
}

size_t format_place(const DevicePlace& place, char* out, size_t room) {
  const size_t n = format_path(place, out, room);
  // snprintf returns the length the text needed even when it was cut, so a cut text is reported as
  // room - 1, the bytes before the NUL. Path "2.1" and position 1 give 3 + 2 = 5.
  const int more = snprintf(out + n, room - n, "/%u", place.position);
  return more < 0                               ? n
         : n + static_cast<size_t>(more) < room ? n + static_cast<size_t>(more)
                                                : room - 1;
}

void row_instance(const DeviceRow& row, uint32_t column, Oid* oid) {
  module_oid(kObjectsArc, oid);
  oid_append(oid, kDeviceTable);
  oid_append(oid, 1);
  oid_append(oid, column);
  // The index: the path's text as a string ("2.1": 3.50.46.49), then the position.
  char path[kMaxPathText];
  const size_t size = format_path(row.place, path, sizeof path);
  oid_append(oid, static_cast<uint32_t>(size));
  for (size_t i = 0; i < size; ++i) oid_append(oid, static_cast<unsigned char>(path[i]));
  oid_append(oid, row.place.position);
}

bool find_object(const View& view, const Oid& oid, bool next, Varbind* out) {
  if (!view.document->present)
    return false;
  // Every object in GETNEXT order: the scalars, then the table column by column, each column's
  // rows in index order. The first that is the object asked for (or after it) is the answer.
  for (uint32_t subid = 1; subid <= kLastScalar; ++subid) {
    // Each candidate overwrites out->oid, so after a false return it holds no answer.
    scalar_instance(subid, &out->oid);
    const int order = compare_oid(out->oid, oid);
    if (order == 0 && !next)
      return scalar(view, subid, out);
    if (order > 0 && next && scalar(view, subid, out))
      return true;
  }
  for (uint32_t column = kFirstColumn; column <= kLastColumn; ++column) {
    for (int index = 0; index < view.document->row_count; ++index) {
      row_instance(view.document->rows[index], column, &out->oid);
      const int order = compare_oid(out->oid, oid);
      if (order == 0 && !next)
        return cell(view, index, column, out);
      // A row without this object is passed over, so GETNEXT can go from a temperature in column 8
      // straight to a flood count in column 10.
      if (order > 0 && next && cell(view, index, column, out))
        return true;
    }
  }
  return false;
}
