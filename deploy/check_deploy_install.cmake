# Installs the component "deploy" of a build as a board image gets it (--prefix /usr, into a
# DESTDIR) and checks that every file lands where the lines that use it read it:
# - exactly the expected files, the CGI script executable;
# - httpd's folder (-h) and settings (-c), as the inittab line, the systemd unit and the start
#   script give them, the same in all three and installed there;
# - the server's limits, tcpsvd's options (connections in all and per client, its user, its
#   port) and timeout's seconds per request, the same in all three;
# - the log that the reading's lines append to, the same in each, is the one logrotate rotates;
# - the document that the metrics lines publish (--output) is the one the CGI script serves;
# - every program a line starts is installed by the build (its default component);
# - the configuration folder follows the prefix of the install run: /etc for /usr and /,
#   /etc/opt/NAME for /opt/NAME, PREFIX/etc otherwise.
# Run as a script:
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DDEPLOY_DIR=<deploy> -DSTART_SCRIPTS_DIR=<folder>
#         -P check_deploy_install.cmake
# START_SCRIPTS_DIR is the Buildroot package's folder; a source tree without it is checked
# without the start scripts. Prints every problem, then fails if there was one.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/check_script.cmake)
require_variables(check_deploy_install BUILD_DIR STAGE_DIR DEPLOY_DIR START_SCRIPTS_DIR)

# install_into DIR PREFIX [COMPONENT]: cmake --install of the build into DIR (DESTDIR).
function(install_into dir prefix)
  set(component_args "")
  if(ARGC GREATER 2)
    set(component_args --component ${ARGV2})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${dir}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${component_args}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} ${component_args} failed:\n${output}")
  endif()
endfunction()

# staged_files DIR VAR: the files under DIR, relative to it, sorted.
function(staged_files dir var)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

# --- The board's install: --prefix /usr ---------------------------------------------------
set(stage ${STAGE_DIR}/usr-prefix)
file(REMOVE_RECURSE ${STAGE_DIR})
install_into(${stage} /usr deploy)
staged_files(${stage} installed)
set(expected
    etc/logrotate.d/sensorpoll
    etc/sensorpoll/httpd.conf
    usr/lib/systemd/system/sensorpoll-httpd.service
    usr/lib/systemd/system/sensorpoll-metrics.service
    usr/lib/systemd/system/sensorpoll.service
    usr/share/sensorpoll/busybox-metrics.inittab
    usr/share/sensorpoll/busybox.inittab
    usr/share/sensorpoll/sysvinit.inittab
    usr/share/sensorpoll/www/cgi-bin/metrics
    usr/share/sensorpoll/www/cgi-bin/status)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_text "${installed}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  problem("--prefix /usr --component deploy installs\n  ${installed_text}\nexpected\n  ${expected_text}")
endif()

# The lines that start each program, in every form: inittab line, systemd unit, start script.
set(start_scripts "")
if(EXISTS ${START_SCRIPTS_DIR}/S51sensorpoll-httpd)
  set(start_scripts S50sensorpoll S50sensorpoll-metrics S51sensorpoll-httpd)
else()
  message(STATUS "no start scripts in ${START_SCRIPTS_DIR}: checked without them")
endif()
macro(read_line var file regex)
  file(STRINGS ${file} ${var} REGEX "${regex}")
  if(${var} STREQUAL "")
    problem("${file}: no line matches ${regex}")
  endif()
endmacro()

# httpd: its folder and settings, the same in each form, and installed there.
set(httpd_sources ${DEPLOY_DIR}/busybox-metrics.inittab ${DEPLOY_DIR}/sensorpoll-httpd.service)
if(start_scripts)
  list(APPEND httpd_sources ${START_SCRIPTS_DIR}/S51sensorpoll-httpd)
endif()
set(httpd_dirs "")
foreach(source IN LISTS httpd_sources)
  read_line(line ${source} " -h [^ ]+ .*-c [^ \"]+")
  if(line MATCHES " -h ([^ ]+) .*-c ([^ \"]+)")
    list(APPEND httpd_dirs "-h ${CMAKE_MATCH_1} -c ${CMAKE_MATCH_2}")
    set(www ${CMAKE_MATCH_1})
    set(conf ${CMAKE_MATCH_2})
    foreach(script metrics status)
      if(NOT EXISTS ${stage}${www}/cgi-bin/${script})
        problem("${source}: httpd serves ${www}, which has no cgi-bin/${script} in the install")
      else()
        execute_process(COMMAND test -x ${stage}${www}/cgi-bin/${script}
                        RESULT_VARIABLE not_executable)
        if(not_executable)
          problem("${www}/cgi-bin/${script} is not executable")
        endif()
      endif()
    endforeach()
    if(NOT EXISTS ${stage}${conf})
      problem("${source}: httpd reads ${conf}, which the install does not hold")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES httpd_dirs)
list(LENGTH httpd_dirs forms)
if(forms GREATER 1)
  problem("httpd is started with different folders or settings: ${httpd_dirs}")
endif()

# The server's limits: the start script holds tcpsvd's options and timeout's seconds in
# settings of their own, the inittab line and the unit on the command line.
set(limits "")
foreach(source IN LISTS httpd_sources)
  file(READ ${source} text)
  if(text MATCHES "SENSORPOLL_TCPSVD_ARGS=\"([^\"]+)\".*SENSORPOLL_HTTPD_TIMEOUT=\"([0-9]+)\"")
    list(APPEND limits "${CMAKE_MATCH_1} timeout ${CMAKE_MATCH_2}")
  elseif(text MATCHES "/usr/bin/tcpsvd ([^\n]+) /usr/bin/timeout ([0-9]+) /usr/sbin/httpd -i ")
    list(APPEND limits "${CMAKE_MATCH_1} timeout ${CMAKE_MATCH_2}")
  else()
    problem("${source}: no tcpsvd ... timeout N httpd -i")
  endif()
endforeach()
list(REMOVE_DUPLICATES limits)
list(LENGTH limits forms)
if(forms GREATER 1)
  problem("the server is started with different limits: ${limits}")
endif()

# The log: appended to by each form of the reading's line, rotated by logrotate.
set(logs "")
read_line(line ${DEPLOY_DIR}/busybox.inittab ">>[^ ]+")
string(REGEX MATCH ">>([^ ]+)" _ "${line}")
list(APPEND logs "busybox.inittab=${CMAKE_MATCH_1}")
read_line(line ${DEPLOY_DIR}/sysvinit.inittab ">>[^ ]+")
string(REGEX MATCH ">>([^ ]+)" _ "${line}")
list(APPEND logs "sysvinit.inittab=${CMAKE_MATCH_1}")
read_line(line ${DEPLOY_DIR}/sensorpoll.service "^StandardOutput=append:")
string(REGEX MATCH "append:(.+)" _ "${line}")
list(APPEND logs "sensorpoll.service=${CMAKE_MATCH_1}")
if(start_scripts)
  read_line(line ${START_SCRIPTS_DIR}/S50sensorpoll "^SENSORPOLL_LOG=")
  string(REGEX MATCH "=\"([^\"]+)\"" _ "${line}")
  list(APPEND logs "S50sensorpoll=${CMAKE_MATCH_1}")
endif()
file(STRINGS ${stage}/etc/logrotate.d/sensorpoll rotated REGEX "^/.* {$")
string(REGEX REPLACE " {$" "" rotated "${rotated}")
foreach(log IN LISTS logs)
  if(NOT log MATCHES "=${rotated}$")
    problem("the log ${log}, logrotate rotates '${rotated}'")
  endif()
endforeach()

# The document: published by each form of the metrics line, served by the CGI script.
file(STRINGS ${DEPLOY_DIR}/www/cgi-bin/metrics served REGEX "SENSORPOLL_DOCUMENT:-")
string(REGEX MATCH ":-([^}]+)}" _ "${served}")
set(served ${CMAKE_MATCH_1})
set(metrics_sources ${DEPLOY_DIR}/busybox-metrics.inittab ${DEPLOY_DIR}/sensorpoll-metrics.service)
if(start_scripts)
  list(APPEND metrics_sources ${START_SCRIPTS_DIR}/S50sensorpoll-metrics)
endif()
foreach(source IN LISTS metrics_sources)
  read_line(line ${source} "sensorpoll-metrics --output ")
  string(REGEX MATCH "--output ([^ '\"]+)" _ "${line}")
  if(NOT CMAKE_MATCH_1 STREQUAL served)
    problem("${source} publishes '${CMAKE_MATCH_1}', the CGI script serves '${served}'")
  endif()
endforeach()

# The programs the lines start: installed by the build with the same prefix.
install_into(${stage} /usr)
set(started_by "")
foreach(source ${DEPLOY_DIR}/busybox.inittab ${DEPLOY_DIR}/sysvinit.inittab
               ${DEPLOY_DIR}/busybox-metrics.inittab ${DEPLOY_DIR}/sensorpoll.service
               ${DEPLOY_DIR}/sensorpoll-metrics.service)
  file(READ ${source} text)
  string(REGEX MATCHALL "/usr/bin/[a-z-]+" programs "${text}")
  list(APPEND started_by ${programs})
endforeach()
foreach(name IN LISTS start_scripts)
  file(READ ${START_SCRIPTS_DIR}/${name} text)
  string(REGEX MATCHALL "/usr/bin/[a-z-]+" programs "${text}")
  list(APPEND started_by ${programs})
endforeach()
list(REMOVE_DUPLICATES started_by)
# BusyBox's applets in front of httpd, which the board's BusyBox has (as it has httpd).
list(REMOVE_ITEM started_by /usr/bin/tcpsvd /usr/bin/timeout)
foreach(program IN LISTS started_by)
  if(NOT EXISTS ${stage}${program})
    problem("${program} is started by a line of deploy/ or a start script, not installed")
  endif()
endforeach()

# The configuration folder of other prefixes.
foreach(case "/usr/local:usr/local/etc" "/opt/sensorpoll:etc/opt/sensorpoll" "/:etc")
  string(REPLACE ":" ";" case "${case}")
  list(GET case 0 prefix)
  list(GET case 1 etc)
  set(dir ${STAGE_DIR}/other-prefix)
  file(REMOVE_RECURSE ${dir})
  install_into(${dir} ${prefix} deploy)
  foreach(file ${etc}/sensorpoll/httpd.conf ${etc}/logrotate.d/sensorpoll)
    if(NOT EXISTS ${dir}/${file})
      staged_files(${dir} got)
      problem("--prefix ${prefix}: no ${file} (installed: ${got})")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE ${STAGE_DIR})
end_on_problems("deploy files not where their lines read them")
list(LENGTH installed count)
message(STATUS "deploy install: ${count} files where the lines read them; programs: ${started_by}")
