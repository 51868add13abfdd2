// The walk that a metrics document should give through sensorpoll-snmp: what snmpwalk -On
// prints for SENSORPOLL-MIB's objects, for the helper's tests under snmpd and the full-system
// guest's agent alike.
#pragma once

#include <string>

namespace snmptest {

/// The objects of SENSORPOLL-MIB.
inline const std::string kObjects = ".1.3.6.1.4.1.32473.1.1";

/// What snmpwalk -On prints for the document's text (the document age's value as "AGE").
std::string expected_walk(const std::string& document);

/// The walk's output with the document age's value replaced by "AGE".
std::string age_masked(const std::string& walk);

}  // namespace snmptest
