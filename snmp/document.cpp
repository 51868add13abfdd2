/*
 * Turns metrics text, fed in pieces, into a Document of fixed size. document_feed gathers bytes
 * into the parser's line buffer, and end_line hands a finished line to read_sample, which sets
 * either a pass-wide field or a field of one device's row. Rows stay sorted by compare_place, so
 * the binary search that places a new device also serves find_row. document_begin has to come
 * before the first byte and document_end after the last, since the latter reads an unterminated
 * last line and drops the rows when no pass line was seen.
 */
#include "document.h"

#include <cstdio>
#include <cstring>

namespace {

struct Text {
  const char* data;
  size_t size;
};

bool is(Text text, const char* word) {
  return text_is(text.data, text.size, word);
}

// A label the line lacks keeps a null data pointer, while one given as "" has a pointer and size
// 0; read_sample tells device lines from pass lines by this.
struct Labels {
  Text path, position, kind, outcome, reason;
};

// name{key="value",...} value, or name value. False for anything else.
bool split_sample(const char* line, size_t size, Text* name, Labels* labels, Text* value) {
  size_t i = 0;
  while (i < size && line[i] != '{' && line[i] != ' ') ++i;
  *name = {line, i};
  *labels = {};
  if (i < size && line[i] == '{') {
    ++i;
    while (i < size && line[i] != '}') {
      const size_t key_start = i;
      while (i < size && line[i] != '=') ++i;
      const Text key{line + key_start, i - key_start};
      if (i + 1 >= size || line[i + 1] != '"')
        return false;
      i += 2;
      const size_t value_start = i;
      while (i < size && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
      // A backslash steps over two bytes, so an escaped quote does not close the value; a
      // backslash in last place leaves i at size + 1, hence >= and not ==. The label keeps its
      // escapes as written.
      if (i >= size)
        return false;
      const Text label{line + value_start, i - value_start};
      ++i;
      if (is(key, "path"))
        labels->path = label;
      else if (is(key, "position"))
        labels->position = label;
      else if (is(key, "kind"))
        labels->kind = label;
      else if (is(key, "outcome"))
        labels->outcome = label;
      else if (is(key, "reason"))
        labels->reason = label;
      if (i < size && line[i] == ',')
        ++i;
    }
    if (i >= size)
      return false;
    ++i;
  }
  if (i >= size || line[i] != ' ')
    return false;
  *value = {line + i + 1, size - i - 1};
  return value->size > 0;
}

// A decimal number ("-12.5", "85", "0.5477013") times 10^places, rounded half away from zero
// when `round`, cut otherwise. False for other text (NaN, exponents) and magnitudes past 10^12.
bool parse_fixed(Text text, int places, bool round, int64_t* out) {
  size_t i = 0;
  const bool negative = i < text.size && text.data[i] == '-';
  if (negative)
    ++i;
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size && text.data[i] >= '0' && text.data[i] <= '9'; ++i, ++digits) {
    // Leading zeros count too. With the 5 places that kValues asks for at most, the result stays
    // under 10^17 and fits int64_t.
    if (digits == 12)
      return false;
    value = value * 10 + (text.data[i] - '0');
  }
  if (digits == 0)
    return false;
  int taken = 0;
  bool round_up = false;
  if (i < text.size && text.data[i] == '.') {
    ++i;
    for (; i < text.size && text.data[i] >= '0' && text.data[i] <= '9'; ++i) {
      if (taken < places) {
        value = value * 10 + (text.data[i] - '0');
        ++taken;
      } else if (taken == places) {
        // Only the first dropped digit decides, as taken then moves past places. With 5 places
        // "0.547765" keeps 54776, sees the 5 and ends as 54777, while "0.5477013" sees a 1 and
        // stays 54770.
        round_up = round && text.data[i] >= '5';
        ++taken;
      }
    }
  }
  if (i != text.size)
    return false;
  for (; taken < places; ++taken) value *= 10;
  // Rounding works on the magnitude before the sign goes back on, which sends halves away from
  // zero.
  if (round_up)
    ++value;
  *out = negative ? -value : value;
  return true;
}

bool parse_int32(Text text, int places, int32_t* out) {
  return parse_scaled(text.data, text.size, places, out);
}

uint32_t clamp_unsigned(int64_t value) {
  return value < 0 ? 0 : value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

bool parse_kind(Text text, Kind* kind) {
  if (is(text, "temperature"))
    *kind = Kind::kTemperature;
  else if (is(text, "humidity"))
    *kind = Kind::kHumidity;
  else if (is(text, "flood"))
    *kind = Kind::kFlood;
  else
    return false;
  return true;
}

Outcome parse_outcome(Text text) {
  static constexpr struct {
    const char* name;
    Outcome outcome;
  } kOutcomes[] = {{"complete", Outcome::kComplete},
                   {"short", Outcome::kShort},
                   {"missing", Outcome::kMissing},
                   {"serial_error", Outcome::kSerialError},
                   {"out_of_step", Outcome::kOutOfStep}};
  for (const auto& known : kOutcomes) {
    if (is(text, known.name))
      return known.outcome;
  }
  return Outcome::kUnknown;
}

Failure parse_failure(Text text) {
  static constexpr struct {
    const char* name;
    Failure failure;
  } kReasons[] = {{"line_setup", Failure::kLineSetup},
                  {"request_write", Failure::kRequestWrite},
                  {"watchdog", Failure::kWatchdog},
                  {"line_busy", Failure::kLineBusy}};
  for (const auto& known : kReasons) {
    if (is(text, known.name))
      return known.failure;
  }
  return Failure::kNone;
}

// Where `place` is or would go among the rows.
int lower_bound(const Document& document, const DevicePlace& place) {
  // Rows below low sort before place and rows from high on do not. The result can be row_count, so
  // callers check it before they look at the row.
  int low = 0, high = document.row_count;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (compare_place(document.rows[middle].place, place) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

// The row of the sample's device, added when new; null when the labels name no device or the
// table is full.
DeviceRow* device_row(Document* document, const Labels& labels) {
  DevicePlace place{};
  Kind kind;
  int32_t position;
  // The labels are checked before the table is touched, so a line with a bad one adds no row.
  if (!parse_path(labels.path.data, labels.path.size, &place) ||
      !parse_int32(labels.position, 0, &position) || position < 1 || position > 255 ||
      !parse_kind(labels.kind, &kind))
    return nullptr;
  place.position = static_cast<uint8_t>(position);
  const int at = lower_bound(*document, place);
  // The row keeps the kind of the line that added it; the kind of this line is not compared.
  if (at < document->row_count && compare_place(document->rows[at].place, place) == 0)
    return &document->rows[at];
  if (document->row_count == kMaxRows) {
    ++document->rows_left_out;
    return nullptr;
  }
  // Moves from the end down so no row is overwritten before it is copied. Pointers to rows handed
  // out earlier may now name another device.
  for (int i = document->row_count; i > at; --i) document->rows[i] = document->rows[i - 1];
  ++document->row_count;
  DeviceRow* row = &document->rows[at];
  *row = {};
  row->place = place;
  row->kind = kind;
  return row;
}

void read_sample(Document* document, const char* line, size_t size) {
  Text name, value;
  Labels labels;
  if (!split_sample(line, size, &name, &labels, &value))
    return;
  int64_t number;
  // Cuts decimals, so 1797617399.814993 gives 1797617399. number is set only when whole is true,
  // so whole is tested first wherever number is used.
  const bool whole = parse_fixed(value, 0, false, &number);
  if (labels.path.data != nullptr) {
    // The value families give their value at their scale; the read families its outcome.
    static constexpr struct {
      const char* name;
      Kind kind;
      int places;
    } kValues[] = {{"sensorpoll_temperature_celsius", Kind::kTemperature, 4},
                   {"sensorpoll_humidity_ratio", Kind::kHumidity, 5},
                   {"sensorpoll_flood_raw", Kind::kFlood, 0}};
    const bool complete = is(name, "sensorpoll_device_read_complete");
    const bool bytes = is(name, "sensorpoll_device_read_bytes");
    // Stops at kValues + 3 for a name outside the table. The check below then returns unless the
    // name is a read family, so family->kind is read only for a real entry.
    const auto* family = &kValues[0];
    while (family != kValues + 3 && !is(name, family->name)) ++family;
    if (!complete && !bytes && family == kValues + 3)
      return;
    DeviceRow* row = device_row(document, labels);
    if (row == nullptr)
      return;
    if (complete) {
      row->complete = whole && number == 1;
    } else if (bytes) {
      if (whole && number >= INT32_MIN && number <= INT32_MAX)
        row->read_bytes = static_cast<int32_t>(number);
      row->outcome = parse_outcome(labels.outcome);
    } else if (row->kind == family->kind) {
      // Text such as NaN clears has_value but leaves the row in place, as other lines may still
      // describe the device.
      row->has_value = parse_int32(value, family->places, &row->value);
    }
    return;
  }
  if (is(name, "sensorpoll_pass_completed")) {
    document->present = true;
    document->completed = whole && number == 1;
  } else if (is(name, "sensorpoll_pass_failure")) {
    if (whole && number == 1)
      document->failure = parse_failure(labels.reason);
  } else if (is(name, "sensorpoll_pass_out_of_step")) {
    document->out_of_step = whole && number == 1;
  } else if (is(name, "sensorpoll_unknown_devices")) {
    document->unknown_devices = whole ? clamp_unsigned(number) : 0;
  } else if (is(name, "sensorpoll_unframed_records")) {
    document->unframed_records = whole ? clamp_unsigned(number) : 0;
  } else if (is(name, "sensorpoll_pass_duration_seconds")) {
    int64_t ms;
    document->duration_ms = parse_fixed(value, 3, true, &ms) ? clamp_unsigned(ms) : 0;
  } else if (is(name, "sensorpoll_pass_timestamp_seconds")) {
    document->timestamp = whole ? number : 0;
  }
}

// An overlong line is dropped whole, since its first kMaxLine bytes could end inside a number and
// read as a smaller one. The length test guards line[0], which may hold old bytes when the line is
// empty.
void end_line(DocumentParser* parser) {
  if (!parser->overlong && parser->length > 0 && parser->line[0] != '#')
    read_sample(parser->document, parser->line, parser->length);
  parser->length = 0;
  parser->overlong = false;
}

}  // namespace

bool text_is(const char* text, size_t size, const char* word) {
  size_t i = 0;
  while (i < size && word[i] != '\0' && text[i] == word[i]) ++i;
  return i == size && word[i] == '\0';
}

// Works on the path text, not the step numbers: "2.10" has 4 characters and comes before "2.1.3"
// with 5. At equal length the bytes decide, and '.' sorts before the digits.
int compare_place(const DevicePlace& a, const DevicePlace& b) {
  char a_text[kMaxPathText], b_text[kMaxPathText];
  const size_t a_size = format_path(a, a_text, sizeof a_text);
  const size_t b_size = format_path(b, b_text, sizeof b_text);
  if (a_size != b_size)
    return a_size < b_size ? -1 : 1;
  for (size_t i = 0; i < a_size; ++i) {
    if (a_text[i] != b_text[i])
      return static_cast<unsigned char>(a_text[i]) - static_cast<unsigned char>(b_text[i]);
  }
  return a.position - b.position;
}

bool parse_scaled(const char* text, size_t size, int places, int32_t* out) {
  int64_t value;
  if (!parse_fixed({text, size}, places, true, &value) || value < INT32_MIN || value > INT32_MAX)
    return false;
  *out = static_cast<int32_t>(value);
  return true;
}

bool parse_path(const char* text, size_t size, DevicePlace* place) {
  place->path_length = 0;
  size_t i = 0;
  while (i < size) {
    if (place->path_length == kMaxPathSteps)
      return false;
    uint32_t step = 0;
    size_t digits = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      step = step * 10 + static_cast<uint32_t>(text[i] - '0');
      // Tested after each digit, so a long run of digits cannot overflow step.
      if (step > 255)
        return false;
    }
    if (digits == 0 || step == 0)
      return false;
    place->path[place->path_length++] = static_cast<uint8_t>(step);
    if (i < size && (text[i] != '.' || ++i == size))
      return false;
  }
  return place->path_length > 0;
}

size_t format_path(const DevicePlace& place, char* out, size_t room) {
  size_t n = 0;
  out[0] = '\0';
  // The index into ".%u" skips the point for the first step. snprintf returns the length it
  // wanted, so n can pass room, which ends the loop. At most 17 steps of 3 digits and 16 points
  // make 67 characters, which with the NUL is kMaxPathText.
  for (int i = 0; i < place.path_length && n < room; ++i)
    n += static_cast<size_t>(snprintf(out + n, room - n, &".%u"[i == 0], place.path[i]));
  return n < room ? n : room - 1;
}

void document_begin(DocumentParser* parser, Document* document) {
  memset(document, 0, sizeof *document);
  // Zero is no Failure value, so kNone has to be set after the memset.
  document->failure = Failure::kNone;
  parser->document = document;
  parser->length = 0;
  parser->overlong = false;
}

// The state lives in the parser, so a line may be split across calls at any byte. A line of
// exactly kMaxLine bytes still fits.
void document_feed(DocumentParser* parser, const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') {
      end_line(parser);
    } else if (parser->length < kMaxLine) {
      parser->line[parser->length++] = bytes[i];
    } else {
      parser->overlong = true;
    }
  }
}

void document_end(DocumentParser* parser) {
  end_line(parser);
  // Pass-wide fields that other lines set are left as they are; only the rows go.
  if (!parser->document->present) {
    Document* document = parser->document;
    document->row_count = 0;
    document->rows_left_out = 0;
  }
}

void parse_document(const char* text, size_t size, Document* document) {
  DocumentParser parser;
  document_begin(&parser, document);
  document_feed(&parser, text, size);
  document_end(&parser);
}

const DeviceRow* find_row(const Document& document, const DevicePlace& place) {
  const int at = lower_bound(document, place);
  if (at < document.row_count && compare_place(document.rows[at].place, place) == 0)
    return &document.rows[at];
  return nullptr;
}
