# What the check scripts that CTest runs with `cmake -P` share: the variables a script must be
# given, and its problems, each printed as it is found and counted at the end, so that one run
# shows every problem.
#   require_variables(<script> <var>...)   fails at once when one of them is unset or empty
#   problem(<text>)                        prints one problem and keeps it
#   end_on_problems(<what>)                fails with the count and <what>, if there was one

macro(require_variables script)
  foreach(var ${ARGN})
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
      message(FATAL_ERROR "${script}: ${var} is not set")
    endif()
  endforeach()
endmacro()

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
  message("${text}")
endmacro()

macro(end_on_problems what)
  if(problems)
    list(LENGTH problems count)
    message(FATAL_ERROR "${count} ${what}")
  endif()
endmacro()
