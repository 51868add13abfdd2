// sensorpoll-snmp under Debian's snmpd: each reply kind of the metrics suite as the board
// publishes its document, walked, read and tabulated with net-snmp's tools, each compared with
// what the document says; the agent's access rules; and the water notifications at snmptrapd.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "expected_metrics.h"
#include "files.h"
#include "process.h"
#include "scratch.h"
#include "snmp_agent.h"

namespace {

using namespace testsupport;
using namespace snmptest;

// The document of a pass as sensorpoll-metrics publishes it, its clock values filled in.
std::string document_of(const Pass& pass, const MetricsEnd& end = {}) {
  std::string text = metrics_document(pass, end);
  text =
      std::regex_replace(text, std::regex("_duration_seconds T\n"), "_duration_seconds 0.150230\n");
  return std::regex_replace(text, std::regex("_timestamp_seconds T\n"),
                            "_timestamp_seconds 1797617399.814993\n");
}

// Publishes as the reader does: the whole document renamed over the old one.
void publish(const std::string& path, const std::string& text) {
  write_file(path + ".new", text);
  ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

struct Case {
  const char* name;
  std::string document;  // empty: no document at all
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Seven devices: port 1 a temperature, a humidity and a flood device; port 2 a splitter with
// a temperature and humidity device on its first sub-port and two flood devices (one wet) on
// its second.
std::vector<Record> seven_devices() {
  return {devices(1, "THF", {temperature(0x0190), humidity(512), flood(300)}),
          splitter(2, 2,
                   {devices(1, "TH", {temperature(0xff60), humidity(700)}),
                    devices(2, "FF", {flood(900), flood(20)})})};
}

std::vector<Case> cases() {
  Record inner = devices(1, "F", {flood(800)});
  Record nested = inner;
  for (int level = 3; level >= 1; --level) nested = splitter(level, 1, {nested});
  return {
      {"example", document_of(pass_of(example_reply()))},
      {"all_devices", document_of(pass_of(all_devices_reply()))},
      {"seven_devices", document_of(pass_of(seven_devices()))},
      {"nested_splitters", document_of(pass_of({nested, devices(2, "H", {humidity(512)})}))},
      // A short read: no value, and the reads after it out of step.
      {"short_read",
       document_of(pass_of({devices(1, "TH", {read_of('T', "91 01 4b 46"), humidity(512)}),
                            devices(2, "F", {flood(512)})}))},
      {"missing_and_serial_error",
       document_of(pass_of({devices(1, "TF", {missing('T'), serial_error('F')}), empty(2)}))},
      {"unknown_letter",
       document_of(pass_of({devices(1, "TF", {temperature(0x0190)}).ended_by('X'), empty(2)}))},
      {"watchdog",
       document_of(watchdog_after({devices(1, "TH", {temperature(0x0190), humidity(512)})}))},
      {"line_busy", document_of(Pass{}, MetricsEnd{.line_busy = true})},
      {"empty_document", "\n"},
      {"no_document", ""},
  };
}

class SnmpWalk : public ScratchTest, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    document_ = path("sensorpoll.prom");
    if (!GetParam().document.empty())
      publish(document_, GetParam().document);
    agent_ = start_agent(dir(), document_);
  }
  void TearDown() override {
    stop_agent(&agent_);
    ScratchTest::TearDown();
  }
  std::string document_;
  Agent agent_;
};

TEST_P(SnmpWalk, GivesWhatTheDocumentSays) {
  ASSERT_GT(agent_.pid, 0);
  std::vector<std::string> walk = v2c("snmpwalk", agent_);
  walk.push_back(kObjects);
  const Outcome outcome = run(walk);
  EXPECT_EQ(age_masked(outcome.out), expected_walk(GetParam().document));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Documents, SnmpWalk, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

using SnmpAgent = ScratchTest;

// The table as an NMS shows it with the MIB: the DISPLAY-HINTs give the readings in degrees and
// percent, the index the place; a read that failed has no value.
TEST_F(SnmpAgent, TableWithTheMib) {
  const std::string document = path("sensorpoll.prom");
  publish(document,
          document_of(pass_of({devices(1, "TH", {temperature(0x0191), humidity(512)}),
                               splitter(2, 1, {devices(1, "FT", {flood(800), missing('T')})})})));
  Agent agent = start_agent(dir(), document);
  ASSERT_GT(agent.pid, 0);
  std::vector<std::string> table = {tool_path("SNMPTABLE"),
                                    "-v2c",
                                    "-c",
                                    kCommunity,
                                    "-r",
                                    "0",
                                    "-t",
                                    "5",
                                    "-M",
                                    tool_path("SNMP_MIB_DIRS"),
                                    "-m",
                                    "SENSORPOLL-MIB",
                                    "-OU",
                                    "-Cf",
                                    ",",
                                    "-Ci",
                                    "-Cb",
                                    agent.address(),
                                    "SENSORPOLL-MIB::sensorpollDeviceTable"};
  const Outcome outcome = run(table);
  stop_agent(&agent);
  EXPECT_EQ(outcome.out,
            "SNMP table: SENSORPOLL-MIB::sensorpollDeviceTable\n\n"
            "index,Port,Place,Kind,ReadOutcome,ReadBytes,Temperature,Humidity,FloodCount,Water\n"
            "\"1\".1,1,1/1,temperature,complete,9,25.0625,?,?,?\n"
            "\"1\".2,1,1/2,humidity,complete,2,?,54.770,?,?\n"
            "\"2.1\".1,2,2.1/1,flood,complete,2,?,?,800,true\n"
            "\"2.1\".2,2,2.1/2,temperature,missing,0,?,?,?,?\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Read-only, and only to those the configuration names: SET is refused, the community
// "public" gets no answer, an SNMPv3 request must be authenticated and encrypted.
TEST_F(SnmpAgent, AccessRules) {
  const std::string document = path("sensorpoll.prom");
  publish(document, document_of(pass_of(example_reply())));
  Agent agent = start_agent(dir(), document);
  ASSERT_GT(agent.pid, 0);
  const std::string threshold = kObjects + ".1.10.0";
  const std::string snmpget = tool_path("SNMPGET");
  const std::string snmpset = tool_path("SNMPSET");
  const struct {
    const char* what;
    std::vector<std::string> command;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"v3 authPriv",
       {snmpget, "-v3",     "-l",  "authPriv",      "-u",     kUser,     "-a", "SHA-256",
        "-A",    kAuthPass, "-x",  "AES",           "-X",     kPrivPass, "-r", "0",
        "-t",    "5",       "-On", agent.address(), threshold},
       threshold + " = INTEGER: 768\n",
       "",
       0},
      {"v3 authNoPriv",
       {snmpget, "-v3", "-l", "authNoPriv", "-u", kUser, "-a", "SHA-256", "-A", kAuthPass, "-r",
        "0", "-t", "5", "-On", agent.address(), threshold},
       "",
       "Error in packet\nReason: authorizationError (access denied to that object)\n",
       2},
      {"v2c public",
       {snmpget, "-v2c", "-c", "public", "-r", "0", "-t", "1", "-On", agent.address(), threshold},
       "",
       "Timeout: No Response from " + agent.address() + ".\n",
       1},
      {"v2c set",
       {snmpset, "-v2c", "-c", kCommunity, "-r", "0", "-t", "5", "-On", agent.address(), threshold,
        "i", "5"},
       "",
       "Error in packet.\nReason: noAccess\nFailed object: " + threshold + "\n\n",
       2},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.command);
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_EQ(outcome.err, c.err) << c.what;
    EXPECT_EQ(outcome.status, c.status) << c.what;
  }
  stop_agent(&agent);
}

// The document changes under the running helper: each request sees the one published last,
// and a document taken away leaves an empty subtree until the next one.
TEST_F(SnmpAgent, FollowsTheDocument) {
  const std::string document = path("sensorpoll.prom");
  Agent agent = start_agent(dir(), document);
  ASSERT_GT(agent.pid, 0);
  std::vector<std::string> get = v2c("snmpget", agent);
  get.push_back(kObjects + ".1.7.0");
  const std::string count = kObjects + ".1.7.0 = Gauge32: ";
  const std::string none = kObjects + ".1.7.0 = No Such Instance currently exists at this OID\n";
  EXPECT_EQ(run(get).out, none);
  publish(document, document_of(pass_of(example_reply())));
  EXPECT_EQ(run(get).out, count + "3\n");
  publish(document, document_of(pass_of(seven_devices())));
  EXPECT_EQ(run(get).out, count + "7\n");
  ASSERT_EQ(unlink(document.c_str()), 0);
  EXPECT_EQ(run(get).out, none);
  publish(document, document_of(pass_of(example_reply())));
  EXPECT_EQ(run(get).out, count + "3\n");
  stop_agent(&agent);
}

// The water notifications across dry, wet, wet, dry and a failed read of the flood device
// (its count 600, 800, 800, 600, then nothing): one sensorpollWaterDetected and one
// sensorpollWaterCleared, as the agent sends them, v2c traps and informs alike.
class SnmpTraps : public ScratchTest, public testing::WithParamInterface<bool> {};

TEST_P(SnmpTraps, OncePerChange) {
  const bool informs = GetParam();
  const std::string log = path("snmptrapd.log");
  write_file(path("snmptrapd.conf"), "authCommunity log " + kCommunity + "\n");
  quiet_net_snmp(dir());
  // The receiver, started again on another port when another test took its port first (it
  // then ends at once).
  int trap_port = 0;
  pid_t receiver = -1;
  for (int start = 0; start < 5 && receiver < 0; ++start) {
    trap_port = free_udp_port();
    receiver =
        spawn({tool_path("SNMPTRAPD"), "-f", "-n", "-On", "-C", "-c", path("snmptrapd.conf"), "-Lf",
               log, "-F", "NOTIFICATION %v\n", "udp:127.0.0.1:" + std::to_string(trap_port)});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status;
    if (waitpid(receiver, &status, WNOHANG) == receiver)
      receiver = -1;
  }
  ASSERT_GT(receiver, 0) << read_file(log);
  const std::string document = path("sensorpoll.prom");
  publish(document, document_of(pass_of({devices(1, "F", {flood(600)}), empty(2)})));
  Agent agent = start_agent(dir(), document, {}, trap_port, informs);
  ASSERT_GT(agent.pid, 0);
  const std::vector<Pass> passes = {
      pass_of({devices(1, "F", {flood(600)}), empty(2)}),
      pass_of({devices(1, "F", {flood(800)}), empty(2)}),
      pass_of({devices(1, "F", {flood(800)}), empty(2)}),
      pass_of({devices(1, "F", {flood(600)}), empty(2)}),
      pass_of({devices(1, "F", {missing('F')}), empty(2)}),
  };
  std::vector<std::string> check = program_under_test("SENSORPOLL_SNMP");
  check.insert(check.end(), {"--traps", "--agentx", dir() + "/agentx", document});
  for (const Pass& pass : passes) {
    publish(document, document_of(pass));
    const Outcome outcome = run(check);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  // Both arrive within seconds; a third would too.
  std::string received;
  for (int wait = 0; wait < 50; ++wait) {
    received = read_file(log);
    if (received.find("32473.1.0.2") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  received = read_file(log);
  stop_agent(&agent);
  kill(receiver, SIGTERM);
  int status;
  waitpid(receiver, &status, 0);
  // The agent's own (its coldStart) left out.
  std::regex notification(
      R"(\.1\.3\.6\.1\.6\.3\.1\.1\.4\.1\.0 = OID: (\.1\.3\.6\.1\.4\.1\.32473\S+))");
  std::vector<std::string> sent;
  for (std::sregex_iterator i(received.begin(), received.end(), notification), e; i != e; ++i)
    sent.push_back((*i)[1]);
  EXPECT_EQ(sent,
            (std::vector<std::string>{".1.3.6.1.4.1.32473.1.0.1", ".1.3.6.1.4.1.32473.1.0.2"}))
      << received;
  EXPECT_NE(received.find(".1.3.6.1.4.1.32473.1.1.2.1.4.1.49.1 = STRING: \"1/1\""),
            std::string::npos)
      << received;
  EXPECT_NE(received.find(".1.3.6.1.4.1.32473.1.1.2.1.10.1.49.1 = INTEGER: 800"), std::string::npos)
      << received;
  EXPECT_EQ(read_file(document + ".water"), "1 1 dry\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SnmpTraps, testing::Bool(),
                         [](const auto& info) { return info.param ? "informs" : "traps"; });

}  // namespace

namespace {

// The helper by itself, as snmpd runs it: what it answers on standard output for input of every
// kind, and how it ends.
using HelperAlone = ScratchTest;

TEST_F(HelperAlone, AnswersAndEnds) {
  const std::string document = path("sensorpoll.prom");
  publish(document, document_of(pass_of(example_reply())));
  mkdir(path("folder").c_str(), 0755);
  const std::string count = ".1.3.6.1.4.1.32473.1.1.1.7.0";
  const std::string usage =
      "usage: sensorpoll-snmp [--threshold COUNT] [--hysteresis COUNT] [--below] [--state FILE] "
      "[--traps [--agentx SOCKET]] [DOCUMENT]\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input, out, err;
    int status;
  } cases[] = {
      {"a request", {document}, "get\n" + count + "\n", count + "\ngauge\n3\n", "", 0},
      {"the end in a request", {document}, "PING\nget\n", "PONG\n", "", 0},
      {"a line without its end", {document}, "PING\nPI", "PONG\n", "", 0},
      {"an empty line", {document}, "\nPING\n", "", "", 0},
      {"a line of a megabyte",
       {document},
       std::string(1 << 20, 'x') + "\nPING\n",
       "NONE\nPONG\n",
       "",
       0},
      {"a line of a megabyte without an end", {document}, std::string(1 << 20, 'x'), "", "", 0},
      {"a missing document", {path("none")}, "get\n" + count + "\nPING\n", "NONE\nPONG\n", "", 0},
      {"a folder", {path("folder")}, "get\n" + count + "\n", "NONE\n", "", 0},
      {"a device", {"/dev/zero"}, "get\n" + count + "\n", "NONE\n", "", 0},
      {"a higher threshold",
       {"--threshold", "900", document},
       "get\n.1.3.6.1.4.1.32473.1.1.1.10.0\n",
       ".1.3.6.1.4.1.32473.1.1.1.10.0\ninteger\n900\n",
       "",
       0},
      {"an unknown option", {"--verbose", document}, "", "", usage, 2},
      {"a threshold that is no number", {"--threshold", "7a", document}, "", "", usage, 2},
      {"a fractional threshold", {"--threshold", "7.5", document}, "", "", usage, 2},
      {"a negative hysteresis", {"--hysteresis", "-1", document}, "", "", usage, 2},
      {"two documents", {document, document}, "", "", usage, 2},
      {"--agentx without --traps", {"--agentx", path("agentx"), document}, "", "", usage, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = program_under_test("SENSORPOLL_SNMP");
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Outcome outcome = run(argv, c.input);
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_EQ(outcome.err, c.err) << c.what;
    EXPECT_EQ(outcome.status, c.status) << c.what;
  }
}

// The water check without an agent: the notification cannot be handed over, which it says, and
// the change is not kept, so that the next check sends it again.
TEST_F(HelperAlone, WaterCheckWithoutAgent) {
  const std::string document = path("sensorpoll.prom");
  publish(document, document_of(pass_of({devices(1, "F", {flood(900)}), empty(2)})));
  std::vector<std::string> check = program_under_test("SENSORPOLL_SNMP");
  check.insert(check.end(), {"--traps", "--agentx", path("no-agent"), document});
  const Outcome outcome = run(check);
  EXPECT_NE(outcome.err.find("sensorpoll-snmp: agentxtrap could not send sensorpollWaterDetected "
                             "for 1/1\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(access((document + ".water").c_str(), F_OK), -1);
}

}  // namespace
