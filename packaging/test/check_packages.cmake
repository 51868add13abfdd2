# Checks that the board SDKs' packages agree with the project. Run as a script:
#
#   cmake -DVERSION=<project version> -DPROGRAMS=<programs the project installs>
#         -DOPTIONS=<the project's SENSORPOLL_* cache variables> -DPACKAGING_DIR=<packaging>
#         -DDEPLOY_DIR=<deploy> -DWORK_DIR=<a folder for its files>
#         -DMONITORING_DIR=<monitoring> -P check_packages.cmake
#
# - Buildroot's sensorpoll.mk and OpenWrt's Makefile carry the project's version, and
#   sensorpoll.hash the SHA-256 of the project's LICENSE;
# - every option of the Buildroot package is used by sensorpoll.mk, and every CMake option
#   that sensorpoll.mk sets is one of the project's;
# - the OpenWrt packages together install exactly the project's programs;
# - the procd init scripts start the command of the systemd unit (deploy/sensorpoll.service)
#   or the metrics runner, respawned for ever, their output to the system log, with the
#   settings of /etc/config/sensorpoll, whose shipped values are the scripts' defaults;
# - the metrics package's first-boot script has the node exporter listen on the LAN unless a
#   listen interface was chosen already, and restarts an enabled exporter when it changed it;
# - the systemd units and inittab lines of deploy/ restart their programs whenever they end;
# - every line that starts a metrics runner runs it with the period that the alert rules take
#   by default for a board of its kind.
# Prints every disagreement, then fails if there was one.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_script.cmake)
require_variables(check_packages VERSION PROGRAMS OPTIONS PACKAGING_DIR DEPLOY_DIR WORK_DIR
                  MONITORING_DIR)

set(buildroot_dir ${PACKAGING_DIR}/buildroot/package/sensorpoll)
set(openwrt_dir ${PACKAGING_DIR}/openwrt/sensorpoll)
file(READ ${buildroot_dir}/sensorpoll.mk mk)
file(READ ${buildroot_dir}/Config.in config_in)
file(READ ${openwrt_dir}/Makefile makefile)

# The version.
if(NOT mk MATCHES "\nSENSORPOLL_VERSION = ([^\n]*)\n" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  problem("sensorpoll.mk: SENSORPOLL_VERSION is '${CMAKE_MATCH_1}', the project's ${VERSION}")
endif()
if(NOT makefile MATCHES "\nPKG_VERSION:=([^\n]*)\n" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  problem("OpenWrt Makefile: PKG_VERSION is '${CMAKE_MATCH_1}', the project's ${VERSION}")
endif()

# Buildroot: the hash file holds the licence file's SHA-256, which legal-info checks.
file(SHA256 ${PACKAGING_DIR}/../LICENSE license_sha256)
file(STRINGS ${buildroot_dir}/sensorpoll.hash hash_lines REGEX "^[^#]")
if(NOT hash_lines STREQUAL "sha256  ${license_sha256}  LICENSE")
  problem("sensorpoll.hash holds [${hash_lines}], not the line of LICENSE's SHA-256 ${license_sha256}")
endif()

# Buildroot: options of the package, and the CMake options they set.
string(REGEX MATCHALL "\nconfig (BR2_PACKAGE_SENSORPOLL_[A-Z_]+)" configs "${config_in}")
foreach(config IN LISTS configs)
  string(REGEX REPLACE "\nconfig " "" config "${config}")
  string(FIND "${mk}" "$(${config})" used)
  if(used EQUAL -1)
    problem("Config.in: ${config} is not used by sensorpoll.mk")
  endif()
endforeach()
string(REGEX MATCHALL "-D(SENSORPOLL_[A-Z_]+)=" settings "${mk}")
foreach(setting IN LISTS settings)
  string(REGEX REPLACE "^-D(.*)=$" "\\1" setting "${setting}")
  if(NOT setting IN_LIST OPTIONS)
    problem("sensorpoll.mk sets ${setting}, which the project does not have")
  endif()
endforeach()

# OpenWrt: the programs that the packages take from the project's install.
string(REGEX MATCHALL "\\$\\(PKG_INSTALL_DIR\\)/usr/bin/[^ \t\n]+" taken "${makefile}")
list(TRANSFORM taken REPLACE "^.*/" "")
list(SORT taken)
set(expected ${PROGRAMS})
list(SORT expected)
if(NOT taken STREQUAL expected)
  problem("OpenWrt packages install [${taken}], the project installs [${expected}]")
endif()

# The init scripts, run with procd's functions and OpenWrt's config_load / config_get replaced
# by ones that print their arguments and read the settings given, "section.option=value" a
# line: each case is the script, its settings and what it must start (or its error and
# status 1). With no settings and with the package's /etc/config/sensorpoll alike, the
# reading's starts the command of the systemd unit, respawned for ever, its output to the
# system log: the settings file and the scripts' defaults agree.
file(STRINGS ${DEPLOY_DIR}/sensorpoll.service exec_start REGEX "^ExecStart=")
string(REGEX REPLACE "^ExecStart=" "" command "${exec_start}")
separate_arguments(command UNIX_COMMAND "${command}")
list(JOIN command "] [" command)
set(stubs [[
settings=$2
procd_open_instance() { echo open; }
procd_set_param() { printf '%s' "$1"; shift; printf ' [%s]' "$@"; echo; }
procd_close_instance() { echo close; }
config_load() { [ "$1" = sensorpoll ] || echo "unexpected: config_load $*"; }
config_get() {
  if printf '%s\n' "$settings" | grep -q "^$2\.$3="; then
    eval "$1=\$(printf '%s\n' \"\$settings\" | sed -n 's/^$2\.$3=//p')"
  else
    eval "$1=\$4"
  fi
}
mkdir() { echo "mkdir [$*]"; }
. "$1" && [ "$USE_PROCD" = 1 ] && [ -n "$START" ] && start_service
]])
# The package's settings file as such lines.
file(STRINGS ${openwrt_dir}/files/sensorpoll.config config_lines REGEX "^[ \t]*(config|option) ")
set(shipped "")
foreach(line IN LISTS config_lines)
  if(line MATCHES "^config [a-z]+ '([a-z]+)'$")
    set(section ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[ \t]+option ([a-z_]+) '([^']*)'$")
    string(APPEND shipped "${section}.${CMAKE_MATCH_1}=${CMAKE_MATCH_2}\n")
  else()
    problem("sensorpoll.config: a line that is not config TYPE 'NAME' or option NAME 'VALUE': ${line}")
  endif()
endforeach()
set(respawned "respawn [3600] [5] [0]\n")
set(logged "stdout [1]\nstderr [1]\n")
set(document_command "[/usr/bin/sensorpoll-metrics --output /var/prometheus/sensorpoll.prom]")
set(init_cases
    sensorpoll.init "" "open\ncommand [${command}]\n${respawned}${logged}close\n"
    sensorpoll.init "${shipped}" "open\ncommand [${command}]\n${respawned}${logged}close\n"
    sensorpoll.init "reading.reader=verbose\nreading.period=15"
      "open\ncommand [/usr/bin/cyclerun] [15] [/usr/bin/sensorpoll-verbose]\n${respawned}${logged}close\n"
    sensorpoll.init "reading.reader=loud"
      "sensorpoll: reader 'loud' is neither plain nor verbose (/etc/config/sensorpoll)\n"
    sensorpoll.init "reading.period=1m"
      "sensorpoll: period '1m' is no number of seconds (/etc/config/sensorpoll)\n"
    sensorpoll.init "reading.period="
      "sensorpoll: period '' is no number of seconds (/etc/config/sensorpoll)\n"
    sensorpoll-metrics.init ""
      "mkdir [-p /var/prometheus/]\nopen\ncommand [/usr/bin/cyclerun] [60] ${document_command}\n${logged}${respawned}close\n"
    sensorpoll-metrics.init "${shipped}"
      "mkdir [-p /var/prometheus/]\nopen\ncommand [/usr/bin/cyclerun] [60] ${document_command}\n${logged}${respawned}close\n"
    sensorpoll-metrics.init "metrics.period=30\nmetrics.document=/tmp/prometheus/board.prom"
      "mkdir [-p /tmp/prometheus/]\nopen\ncommand [/usr/bin/cyclerun] [30] [/usr/bin/sensorpoll-metrics --output /tmp/prometheus/board.prom]\n${logged}${respawned}close\n"
    sensorpoll-metrics.init "metrics.period=0"
      "sensorpoll-metrics: period '0' is no number of seconds (/etc/config/sensorpoll)\n"
    sensorpoll-metrics.init "metrics.document=sensorpoll.prom"
      "sensorpoll-metrics: document 'sensorpoll.prom' is no absolute path (/etc/config/sensorpoll)\n"
    sensorpoll-metrics.init "metrics.document=/var/prometheus/$(reboot).prom"
      "sensorpoll-metrics: document '/var/prometheus/$(reboot).prom' has characters other than letters, digits and /._- (/etc/config/sensorpoll)\n")
while(init_cases)
  list(POP_FRONT init_cases script settings expected_output)
  string(REPLACE "\\n" "\n" settings "${settings}")
  string(REPLACE "\\n" "\n" expected_output "${expected_output}")
  execute_process(COMMAND sh -c "${stubs}" sh ${openwrt_dir}/files/${script} "${settings}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(expected_status 0)
  if(NOT expected_output MATCHES "^mkdir|^open")
    set(expected_status 1)
  endif()
  if(NOT status EQUAL expected_status OR NOT output STREQUAL expected_output)
    string(REPLACE "\n" " | " shown "${settings}")
    string(CONCAT found "${script} with settings [${shown}] (status ${status}) starts\n"
           "${output}expected (status ${expected_status})\n${expected_output}")
    problem("${found}")
  endif()
endwhile()

# The first-boot script of sensorpoll-metrics, run with a uci that keeps the exporter's two
# options in shell variables and an exporter init script that says what it was asked: each
# case is the listen interface, the script's mark before (empty: not set) and whether the
# exporter is enabled, then the state after it ran.
set(uci_stub [[
listen=$2 mark=$3 committed=no
IPKG_INSTROOT=$4
export ENABLED="$5"
mkdir -p "$IPKG_INSTROOT/etc/init.d"
cat >"$IPKG_INSTROOT/etc/init.d/prometheus-node-exporter-lua" <<'EOF'
#!/bin/sh
case "$1" in
  enabled) [ "$ENABLED" = yes ] ;;
  restart) echo "exporter restarted" ;;
  *) echo "unexpected: exporter $*"; exit 1 ;;
esac
EOF
chmod +x "$IPKG_INSTROOT/etc/init.d/prometheus-node-exporter-lua"
uci() {
  [ "$1" = -q ] && shift
  section=prometheus-node-exporter-lua.main
  case "$1 $2" in
    "get $section.listen_interface") [ -n "$listen" ] && echo "$listen" ;;
    "get $section.sensorpoll_listen") [ -n "$mark" ] && echo "$mark" ;;
    "set $section.listen_interface="*) listen=${2#*=} ;;
    "set $section.sensorpoll_listen="*) mark=${2#*=} ;;
    "commit prometheus-node-exporter-lua") committed=yes ;;
    *) echo "unexpected: uci $*"; return 1 ;;
  esac
}
trap 'echo "listen_interface [$listen] mark [$mark] committed $committed"' EXIT
. "$1"
]])
set(restarted "exporter restarted\n")
set(defaults_cases
    # the exporter as shipped: the LAN from now on, the running exporter restarted
    "loopback||yes" "${restarted}listen_interface [lan] mark [set] committed yes"
    # ... not started when the user disabled it
    "loopback||no" "listen_interface [lan] mark [set] committed yes"
    # no listen interface given (the exporter's default is loopback)
    "||yes" "${restarted}listen_interface [lan] mark [set] committed yes"
    # chosen by the user: stays, and the exporter is left alone
    "wan||yes" "listen_interface [wan] mark [set] committed yes"
    "*||yes" "listen_interface [*] mark [set] committed yes"
    # loopback again after the first boot, the user's choice: an upgrade keeps it
    "loopback|set|yes" "listen_interface [loopback] mark [set] committed no")
set(defaults_script ${openwrt_dir}/files/sensorpoll-metrics.defaults)
set(instroot ${WORK_DIR}/instroot)
while(defaults_cases)
  list(POP_FRONT defaults_cases before expected_state)
  string(REPLACE "|" ";" before "${before}")
  list(GET before 0 listen)
  list(GET before 1 mark)
  list(GET before 2 enabled)
  file(REMOVE_RECURSE ${instroot})
  execute_process(COMMAND sh -c "${uci_stub}" sh ${defaults_script} "${listen}" "${mark}"
                          ${instroot} ${enabled}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "${expected_state}\n")
    string(CONCAT found "sensorpoll-metrics.defaults with listen_interface [${listen}] "
           "mark [${mark}] exporter enabled ${enabled} (status ${status}): ${output}"
           "expected ${expected_state}")
    problem("${found}")
  endif()
endwhile()

# What starts a runner elsewhere keeps it alive too: every systemd unit of deploy/ restarts
# its program whenever it ends, every inittab line respawns it (the procd services' respawn
# is checked above, the start scripts' respawn by the full-system stage).
file(GLOB units ${DEPLOY_DIR}/*.service)
foreach(unit IN LISTS units)
  file(STRINGS ${unit} restart REGEX "^Restart=")
  if(NOT restart STREQUAL "Restart=always")
    get_filename_component(unit ${unit} NAME)
    problem("deploy/${unit}: '${restart}', not Restart=always")
  endif()
endforeach()
file(GLOB inittabs ${DEPLOY_DIR}/*.inittab)
foreach(inittab IN LISTS inittabs)
  file(STRINGS ${inittab} lines REGEX "^[^#]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[^:]*:[^:]*:respawn:")
      get_filename_component(inittab ${inittab} NAME)
      problem("deploy/${inittab}: a line that does not respawn its program: ${line}")
    endif()
  endforeach()
endforeach()

# The metrics runners' periods and the rules' defaults: the staleness alert fires at three
# periods of each board's period, which is the rules' default for its kind unless a setting
# says otherwise. A board whose CGI script serves the document (Buildroot's start script, the
# inittab line and the systemd unit of deploy/) and one whose node exporter serves it
# (OpenWrt's init script and its settings file).
file(READ ${MONITORING_DIR}/sensorpoll.rules.yml rules)
set(rules_periods "")
foreach(kind sensorpoll_document_age_seconds sensorpoll_board:document_age_seconds)
  if(rules MATCHES "\n *0 \\* ${kind} \\+ ([0-9]+)\n")
    list(APPEND rules_periods ${CMAKE_MATCH_1})
  else()
    problem("sensorpoll.rules.yml: no default period '0 * ${kind} + N' in sensorpoll_board:period_seconds")
    list(APPEND rules_periods none)
  endif()
endforeach()
list(GET rules_periods 0 cgi_period)
list(GET rules_periods 1 exporter_period)
file(READ ${buildroot_dir}/S50sensorpoll-metrics script)
string(REGEX MATCH "\nSENSORPOLL_METRICS_PERIOD=\"([0-9]+)\"\n" found "${script}")
set(runner_periods "S50sensorpoll-metrics's SENSORPOLL_METRICS_PERIOD|${CMAKE_MATCH_1}|${cgi_period}")
file(STRINGS ${DEPLOY_DIR}/busybox-metrics.inittab line REGEX "cyclerun [0-9]+ .*sensorpoll-metrics")
string(REGEX MATCH "cyclerun ([0-9]+) " found "${line}")
list(APPEND runner_periods "deploy/busybox-metrics.inittab|${CMAKE_MATCH_1}|${cgi_period}")
file(STRINGS ${DEPLOY_DIR}/sensorpoll-metrics.service line REGEX "^ExecStart=")
string(REGEX MATCH "cyclerun ([0-9]+) " found "${line}")
list(APPEND runner_periods "deploy/sensorpoll-metrics.service|${CMAKE_MATCH_1}|${cgi_period}")
file(READ ${openwrt_dir}/files/sensorpoll-metrics.init script)
string(REGEX MATCH "config_get period metrics period ([0-9]+)\n" found "${script}")
list(APPEND runner_periods "sensorpoll-metrics.init's default|${CMAKE_MATCH_1}|${exporter_period}")
string(REGEX MATCH "\nmetrics\.period=([0-9]+)\n" found "\n${shipped}")
list(APPEND runner_periods "sensorpoll.config's metrics.period|${CMAKE_MATCH_1}|${exporter_period}")
foreach(entry IN LISTS runner_periods)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 where)
  list(GET entry 1 runner)
  list(GET entry 2 expected)
  if(NOT runner STREQUAL expected)
    problem("${where} is '${runner}' s, the rules' default period for such a board ${expected} s")
  endif()
endforeach()

end_on_problems("disagreements between the packages and the project")
message(STATUS "packages agree with the project: version ${VERSION}, programs ${PROGRAMS}")
