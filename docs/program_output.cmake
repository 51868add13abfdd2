# Runs the programs of a host build against the simulated controller with the example reply,
# as the README and the manual pages show them, and writes what they print into OUT_DIR, one
# text file per block that a document quotes (check_readme_quotes.cmake then holds each
# document to its texts). Run as a script:
#
#   cmake -DSOURCE_DIR=<tree> -DBUILD_DIR=<build> -DSENSORSIM=<path> -DSENSORPOLL=<path>
#         -DSENSORPOLL_VERBOSE=<path> -DSENSORPOLL_METRICS=<path> -DCYCLERUN=<path>
#         -DOUT_DIR=<dir> -P program_output.cmake
#
# The build's own sensorsim binds the line where the build's readers look for it, so every
# command runs as the documents write it, whatever the build's device path.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BUILD_DIR SENSORSIM SENSORPOLL SENSORPOLL_VERBOSE SENSORPOLL_METRICS
            CYCLERUN OUT_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "program_output: ${var} is not set")
  endif()
endforeach()
set(reply ${SOURCE_DIR}/sim/examples/example.reply)
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})

# run(<text> <statuses> <command>... [COMMAND <command>...]): runs the command (a pipeline)
# and writes its standard output as OUT_DIR/<text>.txt, also left in the variable <text>.
# Fails unless each process ended with its status of the list <statuses> and standard error
# stayed empty.
function(run text statuses)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULTS_VARIABLE results TIMEOUT 60)
  if(NOT results STREQUAL statuses OR NOT errors STREQUAL "")
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\nended with ${results} (not ${statuses}); standard error:\n"
                        "${errors}")
  endif()
  file(WRITE ${OUT_DIR}/${text}.txt "${output}")
  set(${text} "${output}" PARENT_SCOPE)
endfunction()

# A filter that passes the first <n> cycles of cyclerun's output, up to the nth sleeping
# line, and then ends: the runner's next line, after the pause, ends it by SIGPIPE and
# sensorsim with it (status 128 + 13).
function(first_cycles var n)
  # A dot in the hold space for each sleeping line passed; the nth quits.
  set(${var} sed -n -e p -e "/^sleeping /{" -e x -e "s/^/./" -e "/^.\\{${n}\\}$/q" -e x -e "}"
      PARENT_SCOPE)
endfunction()

# The reports of the README and the manual page, and sensorsim's log of the plain build's pass.
run(plain-report 0 ${SENSORSIM} --log ${OUT_DIR}/sensorsim-log.txt ${reply} -- ${SENSORPOLL})
run(verbose-report 0 ${SENSORSIM} ${reply} -- ${SENSORPOLL_VERBOSE})
run(metrics-document 0 ${SENSORSIM} ${reply} -- ${SENSORPOLL_METRICS})
foreach(clock duration timestamp)
  set(sample "sensorpoll_pass_${clock}_seconds")
  if(NOT metrics-document MATCHES "\n${sample} [0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9]\n")
    message(FATAL_ERROR "the metrics document has no ${sample} with six decimals:\n"
                        "${metrics-document}")
  endif()
endforeach()
# The README's excerpt of the document: its lines up to the flood device's value, the values
# of the three devices.
string(FIND "${metrics-document}" "\nsensorpoll_flood_raw{" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the metrics document has no flood value:\n${metrics-document}")
endif()
string(SUBSTRING "${metrics-document}" 0 ${at} excerpt)
string(SUBSTRING "${metrics-document}" ${at} -1 rest)
string(REGEX MATCH "^\n[^\n]*\n" flood_line "${rest}")
string(APPEND excerpt "${flood_line}")
file(WRITE ${OUT_DIR}/metrics-excerpt.txt "${excerpt}")
# The rest of the document, after the excerpt: docs/protocol.md quotes it, so the two documents
# together show the whole document once.
string(LENGTH "${excerpt}" excerpt_length)
string(SUBSTRING "${metrics-document}" ${excerpt_length} -1 rest)
file(WRITE ${OUT_DIR}/metrics-rest.txt "${rest}")

# The quick start: what scripts/demo prints, the plain and the verbose report, each followed by
# its exit status. The README quotes the plain report and the manual page the verbose one, so
# the demo's output is held to both here.
run(quick-start 0 ${SOURCE_DIR}/scripts/demo ${BUILD_DIR})
set(expected "== sensorpoll\n${plain-report}== exit status 0\n")
string(APPEND expected "== sensorpoll-verbose\n${verbose-report}== exit status 0\n")
if(NOT quick-start STREQUAL expected)
  message(FATAL_ERROR "scripts/demo printed:\n${quick-start}\nnot the reports:\n${expected}")
endif()

# Given a folder that holds no host build (a board build's, say), the demo runs nothing and
# fails, in one line.
file(MAKE_DIRECTORY ${OUT_DIR}/not-a-build)
execute_process(COMMAND ${SOURCE_DIR}/scripts/demo ${OUT_DIR}/not-a-build RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(expected "demo: no ${OUT_DIR}/not-a-build/sim/sensorsim: scripts/demo BUILD runs a host build's programs\n")
if(NOT result EQUAL 1 OR NOT output STREQUAL "" OR NOT errors STREQUAL expected)
  message(FATAL_ERROR "scripts/demo of a folder without a host build ended with ${result}, "
                      "printing:\n${output}\nand on standard error:\n${errors}\nnot status 1 and "
                      "only:\n${expected}")
endif()

# cyclerun against the simulated controller, two cycles five seconds apart.
first_cycles(two_cycles 2)
run(cyclerun-5s "141;0" ${SENSORSIM} ${reply} -- ${CYCLERUN} 5 ${SENSORPOLL}
    COMMAND ${two_cycles})
# The logs of the init system's period, 60 s: the sleeping line shows the period as given,
# so such a log is a shorter period's with the number changed, without the minute's wait.
# Two cycles, and one whole cycle from the middle of a log.
string(REPLACE "sleeping 5 seconds." "sleeping 60 seconds." log "${cyclerun-5s}")
file(WRITE ${OUT_DIR}/log-60s.txt "${log}")
string(REGEX MATCH "executing program[.][.][.]\n.*restarting loop[.]\n" cycle "${log}")
file(WRITE ${OUT_DIR}/cycle-60s.txt "${cycle}")
# The first cycle of a log, from the runner's start to its first pause.
string(REGEX MATCH "^starting loop[.]\n[^\n]*\n.*\nsleeping 60 seconds[.]\n" first "${log}")
string(REGEX REPLACE "restarting loop[.]\n.*" "" first "${first}")
file(WRITE ${OUT_DIR}/first-cycle-60s.txt "${first}")
# A cycle on a board without the serial port, the reader's standard error in the log too.
first_cycles(one_cycle 1)
run(absent-line "141;0" ${SENSORSIM} --line absent ${reply} --
    sh -c "exec \"$1\" 1 \"$2\" 2>&1" sh ${CYCLERUN} ${SENSORPOLL} COMMAND ${one_cycle})
string(REGEX REPLACE "^starting loop[.]\n" "" log "${absent-line}")
string(REPLACE "sleeping 1 seconds." "sleeping 60 seconds." log "${log}")
file(WRITE ${OUT_DIR}/absent-line-60s.txt "${log}")
