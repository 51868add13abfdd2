/*
 * Turns the command line into Settings: defaults first, then options, then at most one document
 * path. The first failure stops the parsing and leads to the usage text. The strings in Settings
 * point into argv or static storage and are not copied.
 */
#include "settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A count as the document gives it: a whole number within ±10^9.
bool parse_count(const char* text, int32_t* count) {
  const size_t size = strlen(text);
  return memchr(text, '.', size) == nullptr && parse_scaled(text, size, 0, count) &&
         *count >= -1000000000 && *count <= 1000000000;
}

}  // namespace

bool parse_settings(int argc, char** argv, Settings* settings) {
  // Static because settings->state may point here after the return; a further call overwrites it.
  static char default_state[4096];
  *settings = {kDefaultDocument, nullptr, kDefaultWater, false, nullptr};
  bool ok = true;
  int i = 1;
  // Options end at the first argument without two dashes, so "-x" is taken as the document.
  for (; i < argc && ok && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const char* option = argv[i];
    const bool has_value = i + 1 < argc;
    if (strcmp(option, "--below") == 0) {
      settings->water.below = true;
    } else if (strcmp(option, "--traps") == 0) {
      settings->traps = true;
    } else if (strcmp(option, "--threshold") == 0 && has_value) {
      ok = parse_count(argv[++i], &settings->water.threshold);
    } else if (strcmp(option, "--hysteresis") == 0 && has_value) {
      // A negative hysteresis would make the state flip at a steady count: with 768 and -10, 770
      // starts water and then ends it, being below 778.
      ok = parse_count(argv[++i], &settings->water.hysteresis) && settings->water.hysteresis >= 0;
    } else if (strcmp(option, "--state") == 0 && has_value && argv[i + 1][0] != '\0') {
      settings->state = argv[++i];
    } else if (strcmp(option, "--agentx") == 0 && has_value && argv[i + 1][0] != '\0') {
      settings->agentx = argv[++i];
    } else {
      ok = false;
    }
  }
  if (ok && i < argc) {
    settings->document = argv[i++];
    // Anything after the document, an option included, is an error.
    ok = settings->document[0] != '\0' && i == argc;
  }
  if (ok && settings->agentx != nullptr && !settings->traps)
    ok = false;
  if (ok && settings->state == nullptr) {
    // A name that does not fit is refused, since a cut one would name another file.
    ok = snprintf(default_state, sizeof default_state, "%s.water", settings->document) <
         static_cast<int>(sizeof default_state);
    settings->state = default_state;
  }
  if (!ok)
    fprintf(stderr,
            "usage: sensorpoll-snmp [--threshold COUNT] [--hysteresis COUNT] [--below] "
            "[--state FILE] [--traps [--agentx SOCKET]] [DOCUMENT]\n");
  return ok;
}
