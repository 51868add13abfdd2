// The water state that the trap check keeps between passes: for each flood device it has
// seen, whether the device was last wet. A small text file beside the document, a line a
// device ("2.1 1 wet", its path, position and state), replaced whole (written to a temporary
// file beside it, then renamed over it) so that a reader never sees half of it.
#pragma once

#include <cstddef>

#include "document.h"

struct WaterEntry {
  DevicePlace place;
  bool wet;
};

struct WaterState {
  int count;
  WaterEntry entries[kMaxRows];
};

/// The entry of `place`, or null.
WaterEntry* find_water(WaterState* state, const DevicePlace& place);

/// Sets the state of `place` (added when new); false when the state is full.
bool set_water(WaterState* state, const DevicePlace& place, bool wet);

/// Reads the state's text; lines that are no entry are passed over.
void parse_water_state(const char* text, size_t size, WaterState* state);

/// Reads the state file at `path`: empty when it is missing or cannot be read.
void read_water_state(const char* path, WaterState* state);

/// Most bytes of the state's text.
inline constexpr size_t kMaxWaterText = kMaxRows * (kMaxPathSteps * 4 + 12);

/// Writes the state's text to `out` (room for kMaxWaterText bytes); returns its size.
size_t format_water_state(const WaterState& state, char* out);

/// Replaces the file at `path` with the state; false when it cannot (errno says why).
bool write_water_state(const char* path, const WaterState& state);
