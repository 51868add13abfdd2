// The metrics document that sensorpoll-metrics --output publishes, as the SNMP helper needs
// it: the pass's outcome and one row per device, read from the text line by line into fixed
// storage. Lines it does not know (comments, other families, lines past kMaxLine bytes) are
// passed over, so a document of a later version still gives what this one knows of it.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Kind : uint8_t { kTemperature = 1, kHumidity = 2, kFlood = 3 };
/// The read outcomes of the document's outcome label; kUnknown until the document names it.
enum class Outcome : uint8_t {
  kUnknown = 0,
  kComplete = 1,
  kShort = 2,
  kMissing = 3,
  kSerialError = 4,
  kOutOfStep = 5
};
/// The reason of a failed pass (kNone: the pass did not fail).
enum class Failure : uint8_t {
  kNone = 1,
  kLineSetup = 2,
  kRequestWrite = 3,
  kWatchdog = 4,
  kLineBusy = 5
};

/// Most steps of a record path: the port and a sub-port under each of 16 splitters.
inline constexpr int kMaxPathSteps = 17;
/// Most devices a document's table holds; devices past it are left out of the table.
inline constexpr int kMaxRows = 256;
/// Longest line read; a longer one is passed over.
inline constexpr size_t kMaxLine = 512;

/// A device's place: its record path (port first) and its position in the format string.
struct DevicePlace {
  uint8_t path_length;
  uint8_t path[kMaxPathSteps];
  uint8_t position;
};

struct DeviceRow {
  DevicePlace place;
  Kind kind;
  Outcome outcome;
  bool complete;
  bool has_value;
  int32_t read_bytes;
  /// Temperature in 1/10000 °C, relative humidity in 1/1000 %, flood count as received.
  int32_t value;
};

struct Document {
  /// Whether the text held a pass (its sensorpoll_pass_completed line); without one the rest
  /// means nothing.
  bool present;
  bool completed;
  bool out_of_step;
  Failure failure;
  uint32_t duration_ms;
  int64_t timestamp;
  uint32_t unknown_devices;
  uint32_t unframed_records;
  /// Rows in the order of the table's index (compare_place).
  int row_count;
  /// Devices the document named past kMaxRows, left out.
  int rows_left_out;
  DeviceRow rows[kMaxRows];
};

struct DocumentParser {
  Document* document;
  size_t length;
  bool overlong;
  char line[kMaxLine];
};

/// Starts reading a document into `document` (emptied).
void document_begin(DocumentParser* parser, Document* document);

/// Reads the next `size` bytes of the text.
void document_feed(DocumentParser* parser, const char* bytes, size_t size);

/// Ends the text (a last line without a line end counts).
void document_end(DocumentParser* parser);

/// Reads a whole text, for the tests and the fuzz target.
void parse_document(const char* text, size_t size, Document* document);

/// The row of `place`, or null.
const DeviceRow* find_row(const Document& document, const DevicePlace& place);

/// Writes the place's path as the document's label gives it ("2.1.3") to `out`, `room` bytes
/// (kMaxPathText is enough), NUL-terminated; returns its length.
size_t format_path(const DevicePlace& place, char* out, size_t room);
inline constexpr size_t kMaxPathText = kMaxPathSteps * 4;

/// Whether `size` bytes of `text` are `word`. (The helper's own byte loops, here and below,
/// keep the C library's block functions out of a static program.)
bool text_is(const char* text, size_t size, const char* word);

/// <0, 0 or >0 as `a` comes before, is or comes after `b` in the order of the table's index:
/// the path's text as a string index orders it (its length, then its characters), then the
/// position.
int compare_place(const DevicePlace& a, const DevicePlace& b);

/// A decimal number ("-12.5", "85") times 10^places, rounded half away from zero, into `out`;
/// false for other text and for values past an int32_t.
bool parse_scaled(const char* text, size_t size, int places, int32_t* out);

/// Parses a place's path label ("2.1.3"); false unless 1 to kMaxPathSteps numbers of 1..255.
bool parse_path(const char* text, size_t size, DevicePlace* place);
