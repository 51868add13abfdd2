#include "snmp_agent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "files.h"

namespace snmptest {

using testsupport::Outcome;
using testsupport::run;

int free_udp_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "no free UDP port";
    return 0;
  }
  close(fd);
  return ntohs(address.sin_port);
}

std::vector<std::string> v2c(const std::string& tool, const Agent& agent) {
  return {testsupport::tool_path(tool == "snmpwalk"    ? "SNMPWALK"
                                 : tool == "snmptable" ? "SNMPTABLE"
                                                       : "SNMPGET"),
          "-v2c",
          "-c",
          kCommunity,
          "-r",
          "0",
          "-t",
          "5",
          "-On",
          agent.address()};
}

namespace {

// `program`'s path: as it is when it names a folder, otherwise the first on PATH.
std::string on_path(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = dirs.find(':', start);
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string::npos)
      return program;
    start = end + 1;
  }
}

}  // namespace

void quiet_net_snmp(const std::string& dir) {
  setenv("MIBS", "", 1);
  setenv("MIBDIRS", (dir + "/no-mibs").c_str(), 1);
  setenv("SNMP_PERSISTENT_DIR", (dir + "/persist").c_str(), 1);
  setenv("SNMPCONFPATH", dir.c_str(), 1);
}

Agent start_agent(const std::string& dir, const std::string& document,
                  const std::vector<std::string>& helper_args, int trap_port, bool informs) {
  // snmpd runs the command line as it stands, without a search of PATH: an emulator named
  // by its name alone is looked up here.
  std::string helper;
  for (const std::string& word : testsupport::program_under_test("SENSORPOLL_SNMP"))
    helper += (helper.empty() ? on_path(word) : word) + " ";
  for (const std::string& word : helper_args) helper += word + " ";
  helper += document;
  // No MIB is loaded: the agent's own modules would only complain of the IETF modules that
  // Debian leaves out.
  quiet_net_snmp(dir);
  Agent agent;
  agent.dir = dir;
  // A port that another test took between the look-up and the agent's bind ends the agent at
  // once: it starts again on another.
  for (int start = 0; start < 5; ++start) {
    agent.port = free_udp_port();
    // Read-only everywhere: a v2c community and a v3 user (authPriv) that see SENSORPOLL-MIB
    // alone, the helper for its objects, the AgentX master for agentxtrap.
    std::string conf =
        "[snmpd] agentaddress " + agent.address() + "\n" + "[snmpd] master agentx\n" +
        "[snmpd] agentxsocket " + dir + "/agentx\n" + "[snmpd] rocommunity " + kCommunity +
        " 127.0.0.1 .1.3.6.1.4.1.32473.1\n" + "[snmpd] createUser " + kUser + " SHA-256 \"" +
        kAuthPass + "\" AES \"" + kPrivPass + "\"\n" + "[snmpd] rouser " + kUser +
        " priv .1.3.6.1.4.1.32473.1\n" + "[snmpd] pass_persist .1.3.6.1.4.1.32473.1.1 " + helper +
        "\n" + "[snmp] persistentDir " + dir + "/persist\n";
    if (trap_port != 0)
      conf += std::string("[snmpd] ") + (informs ? "informsink" : "trap2sink") +
              " 127.0.0.1:" + std::to_string(trap_port) + " " + kCommunity + "\n";
    testsupport::write_file(dir + "/snmpd.conf", conf);
    const int log = ::open((dir + "/snmpd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    testsupport::SpawnOptions options;
    options.out = log;
    options.err = log;
    agent.pid = testsupport::spawn({testsupport::tool_path("SNMPD"), "-f", "-Lo", "-C", "-c",
                                    dir + "/snmpd.conf", "-p", dir + "/snmpd.pid"},
                                   options);
    ::close(log);
    // It answers once its ports are open and the helper has said PONG.
    std::vector<std::string> probe = v2c("snmpget", agent);
    probe.push_back(kObjects + ".1.10.0");
    for (int attempt = 0; attempt < 100; ++attempt) {
      int status;
      if (waitpid(agent.pid, &status, WNOHANG) == agent.pid) {
        agent.pid = -1;
        break;
      }
      if (run(probe).status == 0)
        return agent;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (agent.pid > 0)
      break;
  }
  ADD_FAILURE() << "snmpd did not answer; its log:\n" << testsupport::read_file(dir + "/snmpd.log");
  stop_agent(&agent);
  return agent;
}

void stop_agent(Agent* agent) {
  if (agent->pid <= 0)
    return;
  kill(agent->pid, SIGTERM);
  int status;
  waitpid(agent->pid, &status, 0);
  agent->pid = -1;
}

}  // namespace snmptest
