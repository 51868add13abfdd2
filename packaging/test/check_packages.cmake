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
#   respawned for ever, its output to the system log.
# Prints every disagreement, then fails if there was one.
cmake_minimum_required(VERSION 3.18)

foreach(var VERSION PROGRAMS OPTIONS PACKAGING_DIR DEPLOY_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_packages: ${var} is not set")
  endif()
endforeach()

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
  message("${text}")
endmacro()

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

if(problems)
  list(LENGTH problems count)
  message(FATAL_ERROR "${count} disagreements between the packages and the project")
endif()
message(STATUS "packages agree with the project: version ${VERSION}, programs ${PROGRAMS}")
