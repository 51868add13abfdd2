#include "water_state.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "document_file.h"
#include "write_whole.h"

namespace {

// "PATH POSITION wet|dry".
void parse_entry(WaterState* state, const char* line, size_t size) {
  const char* space = static_cast<const char*>(memchr(line, ' ', size));
  if (space == nullptr)
    return;
  DevicePlace place{};
  if (!parse_path(line, static_cast<size_t>(space - line), &place))
    return;
  const char* rest = space + 1;
  const size_t rest_size = size - static_cast<size_t>(rest - line);
  unsigned position = 0;
  size_t i = 0;
  for (; i < rest_size && i < 3 && rest[i] >= '0' && rest[i] <= '9'; ++i)
    position = position * 10 + static_cast<unsigned>(rest[i] - '0');
  if (i == 0 || position < 1 || position > 255 || rest_size - i != 4 || rest[i] != ' ')
    return;
  const char* word = rest + i + 1;
  if (!text_is(word, 3, "wet") && !text_is(word, 3, "dry"))
    return;
  place.position = static_cast<uint8_t>(position);
  set_water(state, place, word[0] == 'w');
}

struct LineSplitter {
  WaterState* state;
  size_t length;
  bool overlong;
  char line[kMaxPathSteps * 4 + 12];
};

void split_lines(void* context, const char* bytes, size_t size) {
  auto* splitter = static_cast<LineSplitter*>(context);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') {
      if (!splitter->overlong)
        parse_entry(splitter->state, splitter->line, splitter->length);
      splitter->length = 0;
      splitter->overlong = false;
    } else if (splitter->length < sizeof splitter->line) {
      splitter->line[splitter->length++] = bytes[i];
    } else {
      splitter->overlong = true;
    }
  }
}

}  // namespace

WaterEntry* find_water(WaterState* state, const DevicePlace& place) {
  for (int i = 0; i < state->count; ++i) {
    if (compare_place(state->entries[i].place, place) == 0)
      return &state->entries[i];
  }
  return nullptr;
}

bool set_water(WaterState* state, const DevicePlace& place, bool wet) {
  WaterEntry* entry = find_water(state, place);
  if (entry == nullptr) {
    if (state->count == kMaxRows)
      return false;
    entry = &state->entries[state->count++];
    entry->place = place;
  }
  entry->wet = wet;
  return true;
}

void parse_water_state(const char* text, size_t size, WaterState* state) {
  state->count = 0;
  LineSplitter splitter{state, 0, false, {}};
  split_lines(&splitter, text, size);
}

void read_water_state(const char* path, WaterState* state) {
  state->count = 0;
  LineSplitter splitter{state, 0, false, {}};
  if (!read_file_chunks(path, split_lines, &splitter))
    state->count = 0;
}

size_t format_water_state(const WaterState& state, char* out) {
  size_t n = 0;
  for (int i = 0; i < state.count; ++i) {
    const WaterEntry& entry = state.entries[i];
    n += format_path(entry.place, out + n, kMaxWaterText - n);
    n += static_cast<size_t>(snprintf(out + n, kMaxWaterText - n, " %u %s\n", entry.place.position,
                                      entry.wet ? "wet" : "dry"));
  }
  return n;
}

bool write_water_state(const char* path, const WaterState& state) {
  static char text[kMaxWaterText];
  const size_t size = format_water_state(state, text);
  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.%ld.tmp", path, static_cast<long>(getpid())) >=
      static_cast<int>(sizeof temporary)) {
    errno = ENAMETOOLONG;
    return false;
  }
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0)
    return false;
  bool ok = write_whole(fd, text, size) && fsync(fd) == 0;
  const int saved = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary, path) == 0)
    return true;
  const int failed = ok ? errno : saved;
  unlink(temporary);
  errno = failed;
  return false;
}
