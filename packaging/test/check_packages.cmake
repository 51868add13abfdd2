# Checks that the board SDKs' packages agree with the project. Run as a script:
#
#   cmake -DVERSION=<project version> -DPROGRAMS=<programs the project installs>
#         -DOPTIONS=<the project's SENSORPOLL_* cache variables> -DPACKAGING_DIR=<packaging>
#         -DDEPLOY_DIR=<deploy> -P check_packages.cmake
#
# - Buildroot's sensorpoll.mk and OpenWrt's Makefile carry the project's version;
# - every option of the Buildroot package is used by sensorpoll.mk, and every CMake option
#   that sensorpoll.mk sets is one of the project's;
# - the OpenWrt packages together install exactly the project's programs;
# - the procd init script starts the command of the systemd unit (deploy/sensorpoll.service),
#   respawned for ever, its output to the system log;
# - the metrics package's first-boot script has the node exporter listen on the LAN unless a
#   listen interface was chosen already.
# Prints every disagreement, then fails if there was one.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_script.cmake)
require_variables(check_packages VERSION PROGRAMS OPTIONS PACKAGING_DIR DEPLOY_DIR)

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

# The init script, run with procd's functions replaced by ones that print their arguments: it
# starts the command of the systemd unit, respawned for ever, its output to the system log.
file(STRINGS ${DEPLOY_DIR}/sensorpoll.service exec_start REGEX "^ExecStart=")
string(REGEX REPLACE "^ExecStart=" "" command "${exec_start}")
separate_arguments(command UNIX_COMMAND "${command}")
list(JOIN command "] [" command)
set(stubs [[
procd_open_instance() { echo open; }
procd_set_param() { printf '%s' "$1"; shift; printf ' [%s]' "$@"; echo; }
procd_close_instance() { echo close; }
. "$1" && [ "$USE_PROCD" = 1 ] && [ -n "$START" ] && start_service
]])
execute_process(COMMAND sh -c "${stubs}" sh ${openwrt_dir}/files/sensorpoll.init
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected_output "open\ncommand [${command}]\nrespawn [3600] [5] [0]\nstdout [1]\n"
                    "stderr [1]\nclose\n")
string(JOIN "" expected_output ${expected_output})
if(NOT status EQUAL 0 OR NOT output STREQUAL expected_output)
  problem("sensorpoll.init (status ${status}) starts\n${output}expected\n${expected_output}")
endif()

# The first-boot script of sensorpoll-metrics, run with a uci that keeps the exporter's two
# options in shell variables: each case is the listen interface and the script's mark
# before (empty: not set), then the state after it ran.
set(uci_stub [[
listen=$2 mark=$3 committed=no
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
set(defaults_cases
    # the exporter as shipped: the LAN from now on
    "loopback|" "listen_interface [lan] mark [set] committed yes"
    # no listen interface given (the exporter's default is loopback)
    "|" "listen_interface [lan] mark [set] committed yes"
    # chosen by the user: stays
    "wan|" "listen_interface [wan] mark [set] committed yes"
    "*|" "listen_interface [*] mark [set] committed yes"
    # loopback again after the first boot, the user's choice: an upgrade keeps it
    "loopback|set" "listen_interface [loopback] mark [set] committed no")
set(defaults_script ${openwrt_dir}/files/sensorpoll-metrics.defaults)
while(defaults_cases)
  list(POP_FRONT defaults_cases before expected_state)
  string(REPLACE "|" ";" before "${before};")
  list(GET before 0 listen)
  list(GET before 1 mark)
  execute_process(COMMAND sh -c "${uci_stub}" sh ${defaults_script} "${listen}" "${mark}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "${expected_state}\n")
    problem("sensorpoll-metrics.defaults with listen_interface [${listen}] mark [${mark}] "
            "(status ${status}): ${output}expected ${expected_state}")
  endif()
endwhile()

end_on_problems("disagreements between the packages and the project")
message(STATUS "packages agree with the project: version ${VERSION}, programs ${PROGRAMS}")
