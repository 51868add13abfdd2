// Debian's net-snmp agent (snmpd) on a free loopback port, configured for the test with the
// helper under test as its pass_persist program for SENSORPOLL-MIB, an AgentX master socket
// and a notification receiver.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "expected_walk.h"
#include "process.h"

namespace snmptest {

/// A free UDP port on 127.0.0.1 (bound and let go: free when asked).
int free_udp_port();

/// The community and the SNMPv3 user of the test agent.
inline const std::string kCommunity = "sensorpoll-test-community";
inline const std::string kUser = "sensorpoll-test";
inline const std::string kAuthPass = "test-auth-passphrase";
inline const std::string kPrivPass = "test-priv-passphrase";

struct Agent {
  std::string dir;
  int port = 0;
  pid_t pid = -1;
  std::string address() const { return "udp:127.0.0.1:" + std::to_string(port); }
};

/// Points net-snmp's programs started from now on at `dir` for their configuration and
/// persistent files, with no MIB modules loaded (the agent's own would only complain of the
/// IETF modules that Debian leaves out).
void quiet_net_snmp(const std::string& dir);

/// Starts snmpd in `dir` with the helper reading `document` (helper_args before it), and
/// notifications to 127.0.0.1:`trap_port` (0: none) as v2c traps (informs: `informs`). Waits
/// until it answers; the agent's pid is -1 (and the test fails) when it does not.
Agent start_agent(const std::string& dir, const std::string& document,
                  const std::vector<std::string>& helper_args = {}, int trap_port = 0,
                  bool informs = false);

/// Ends the agent and waits for it.
void stop_agent(Agent* agent);

/// The command of a net-snmp tool against the agent over v2c: the tool, the community, one
/// try with a timeout of 5 s, numeric identifiers.
std::vector<std::string> v2c(const std::string& tool, const Agent& agent);

}  // namespace snmptest
