// The helper's command line:
//   sensorpoll-snmp [--threshold COUNT] [--hysteresis COUNT] [--below] [--state FILE]
//                   [--traps [--agentx SOCKET]] [DOCUMENT]
// DOCUMENT is the published metrics document (default kDefaultDocument); the state file of the
// trap check is DOCUMENT.water unless --state names another. Without --traps the helper answers
// snmpd's pass_persist requests on its standard input; with it, it checks the document for
// water that came or went since the last check and sends a notification for each change.
#pragma once

#include "mib_view.h"

inline constexpr const char* kDefaultDocument = "/var/run/sensorpoll.prom";

struct Settings {
  const char* document;
  const char* state;
  WaterSetting water;
  bool traps;
  /// The agent's AgentX socket (null: agentxtrap's default).
  const char* agentx;
};

/// Reads the command line into `settings`; false (after a line on standard error) when it
/// is not one. The default state path is kept in storage of this function's own.
bool parse_settings(int argc, char** argv, Settings* settings);
