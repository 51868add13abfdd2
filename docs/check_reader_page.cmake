# The reader's page of a build that leaves sensorpoll-verbose out: NAME and SYNOPSIS list only
# the programs that are built, and the page says that the verbose one is missing here.
#
#   cmake -DTEMPLATE=.../sensorpoll.1.in -DWORK_DIR=... -P check_reader_page.cmake
foreach(var TEMPLATE WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_reader_page: ${var} not given")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/reader_page.cmake)
set(PROJECT_VERSION 0)
set(SENSORPOLL_DEVICE /dev/ttyS0)
set(page ${WORK_DIR}/sensorpoll-without-verbose.1)
configure_reader_page(${TEMPLATE} ${page} sensorpoll sensorpoll-metrics)
file(READ ${page} text)

string(REGEX MATCH "\n\\.Sh NAME\n(.*)\n\\.Sh DESCRIPTION\n" head "${text}")
set(expected_head ".Nm sensorpoll ,\n.Nm sensorpoll-metrics\n"
                  ".Nd read the sensor controller once and report every device\n"
                  ".Sh SYNOPSIS\n.Nm sensorpoll\n.Nm sensorpoll-metrics\n.Op Fl -output Ar file")
string(JOIN "" expected_head ${expected_head})
if(NOT CMAKE_MATCH_1 STREQUAL expected_head)
  message(FATAL_ERROR "NAME and SYNOPSIS of the page without the verbose program:\n"
                      "${CMAKE_MATCH_1}\nexpected:\n${expected_head}")
endif()
string(FIND "${text}" ".Pp\nThis installation has no\n.Nm sensorpoll-verbose :\n" note_at)
if(note_at EQUAL -1)
  message(FATAL_ERROR "the page without the verbose program does not say it is missing")
endif()
string(FIND "${text}" "This installation has no\n.Nm sensorpoll-metrics" wrong_at)
if(NOT wrong_at EQUAL -1)
  message(FATAL_ERROR "the page says the metrics program is missing, which is built")
endif()
