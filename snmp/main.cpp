// sensorpoll-snmp: the board's readings for SNMP. snmpd runs it as a pass_persist helper,
// which answers from the document that sensorpoll-metrics --output publishes; with --traps,
// run after each pass, it sends the water notifications through the agent.
#include "serve.h"
#include "settings.h"
#include "traps.h"

int main(int argc, char** argv) {
  Settings settings;
  if (!parse_settings(argc, argv, &settings))
    return 2;
  return settings.traps ? check_traps(settings) : serve(settings);
}
