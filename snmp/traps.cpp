#include "traps.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "document_file.h"
#include "water_state.h"

namespace {

// How long agentxtrap may take to hand a notification to the agent.
constexpr int kSendLimitMs = 10000;
// net-snmp's agentxtrap where the board's net-snmp (and Debian's) installs it: by its path,
// not looked up on a PATH that the environment could point elsewhere.
constexpr const char* kAgentxtrap = "/usr/bin/agentxtrap";

void oid_text(const Oid& oid, char* out) {
  out[print_oid(oid, out)] = '\0';
}

// Runs agentxtrap for one notification and waits for it (killed past kSendLimitMs); true when
// it handed the notification over (exit status 0).
bool send_notification(const Settings& settings, const DeviceRow& row, bool wet) {
  static char trap_oid[kMaxOidText + 1], place_oid[kMaxOidText + 1], count_oid[kMaxOidText + 1],
      threshold_oid[kMaxOidText + 1];
  Oid oid;
  module_oid(kNotificationsArc, &oid);
  oid_append(&oid, wet ? 1 : 2);
  oid_text(oid, trap_oid);
  row_instance(row, kColumnPlace, &oid);
  oid_text(oid, place_oid);
  row_instance(row, kColumnFloodCount, &oid);
  oid_text(oid, count_oid);
  module_oid(kObjectsArc, &oid);
  oid_append(&oid, 1);
  oid_append(&oid, kScalarWaterThreshold);
  oid_append(&oid, 0);
  oid_text(oid, threshold_oid);

  char place[kMaxPathText + 8], count[16], threshold[16];
  snprintf(count, sizeof count, "%ld", static_cast<long>(row.value));
  snprintf(threshold, sizeof threshold, "%ld", static_cast<long>(settings.water.threshold));
  format_place(row.place, place, sizeof place);

  const char* argv[20];
  int argc = 0;
  argv[argc++] = kAgentxtrap;
  if (settings.agentx != nullptr) {
    argv[argc++] = "-x";
    argv[argc++] = settings.agentx;
  }
  const char* varbinds[] = {trap_oid, place_oid, "s",           place, count_oid,
                            "i",      count,     threshold_oid, "i",   threshold};
  for (const char* word : varbinds) argv[argc++] = word;
  argv[argc] = nullptr;

  const pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "sensorpoll-snmp: cannot start agentxtrap: %m\n");
    return false;
  }
  if (child == 0) {
    execv(argv[0], const_cast<char* const*>(argv));
    fprintf(stderr, "sensorpoll-snmp: cannot run agentxtrap: %m\n");
    _exit(127);
  }
  int status = 0;
  for (int waited = 0;; waited += 20) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child)
      break;
    if (done < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (waited >= kSendLimitMs) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      fprintf(stderr, "sensorpoll-snmp: agentxtrap took longer than %d s\n", kSendLimitMs / 1000);
      return false;
    }
    const struct timespec pause { 0, 20 * 1000 * 1000 };
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  fprintf(stderr, "sensorpoll-snmp: agentxtrap could not send %s for %s\n",
          wet ? "sensorpollWaterDetected" : "sensorpollWaterCleared", place);
  return false;
}

Document document;
WaterState state;

}  // namespace

int check_traps(const Settings& settings) {
  read_document(settings.document, &document);
  read_water_state(settings.state, &state);
  bool changed = false, ok = true;
  for (int i = 0; i < document.row_count; ++i) {
    const DeviceRow& row = document.rows[i];
    if (row.kind != Kind::kFlood || !row.complete || !row.has_value)
      continue;
    const WaterEntry* entry = find_water(&state, row.place);
    const bool wet = water_after(settings.water, row.value, entry != nullptr && entry->wet);
    if (entry != nullptr && entry->wet == wet)
      continue;
    if (entry != nullptr || wet) {
      if (!send_notification(settings, row, wet)) {
        ok = false;
        continue;
      }
    }
    if (set_water(&state, row.place, wet))
      changed = true;
  }
  if (changed && !write_water_state(settings.state, state)) {
    fprintf(stderr, "sensorpoll-snmp: cannot write %s: %m\n", settings.state);
    ok = false;
  }
  return ok ? 0 : 1;
}
