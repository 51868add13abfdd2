# The reader's manual page for the reader programs that a build makes: its NAME and SYNOPSIS
# list those, and a program that the build leaves out is said to be missing here, so that an
# installed page never presents a program that is not installed.
#
# configure_reader_page(<template> <output> <program>...) configures <template> (@ONLY) with
# PROJECT_VERSION and SENSORPOLL_DEVICE as the caller has them.
function(configure_reader_page template output)
  set(programs ${ARGN})
  list(LENGTH programs count)
  set(MAN_NAMES "")
  set(MAN_SYNOPSIS "")
  set(index 0)
  foreach(program ${programs})
    math(EXPR index "${index} + 1")
    if(index LESS count)
      string(APPEND MAN_NAMES ".Nm ${program} ,\n")
    else()
      string(APPEND MAN_NAMES ".Nm ${program}\n")
    endif()
    if(program STREQUAL "sensorpoll-metrics")
      string(APPEND MAN_SYNOPSIS ".Nm ${program}\n.Op Fl -output Ar file\n")
    else()
      string(APPEND MAN_SYNOPSIS ".Nm ${program}\n")
    endif()
  endforeach()
  set(MAN_LEFT_OUT "")
  foreach(program sensorpoll-verbose sensorpoll-metrics)
    list(FIND programs ${program} built)
    if(built EQUAL -1)
      string(TOUPPER "${program}" option)
      string(REPLACE "-" "_" option "${option}")
      string(APPEND MAN_LEFT_OUT
             ".Pp\nThis installation has no\n.Nm ${program} :\n"
             "its build left it out\n.Pq Fl D Ns Cm ${option}_PROGRAM=OFF ;\n"
             "what this page says of it does not apply here.\n")
    endif()
  endforeach()
  string(STRIP "${MAN_NAMES}" MAN_NAMES)
  string(STRIP "${MAN_SYNOPSIS}" MAN_SYNOPSIS)
  string(STRIP "${MAN_LEFT_OUT}" MAN_LEFT_OUT)
  if(MAN_LEFT_OUT STREQUAL "")
    set(MAN_LEFT_OUT ".\\\" Every reader program is installed.")
  endif()
  configure_file(${template} ${output} @ONLY)
endfunction()
