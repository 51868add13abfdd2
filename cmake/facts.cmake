# The facts file: what the configure run of this build knows and the scripts need, so that
# they read it from the build instead of from the sources. One NAME=VALUE a line, in
# ${PROJECT_BINARY_DIR}/sensorpoll-facts.txt (scripts/lib/common.sh's `fact` reads it):
#   version              the project's version
#   device               the serial device built into the readers
#   programs             the deliverable programs of this build, separated by spaces
#   budget.PROGRAM       PROGRAM's size budget on the board, in bytes (cmake/board.cmake)
#   static_budget        the budget of each fully static program (empty: none)
#   interpreter          the loader that dynamically linked programs must name (empty: any)
#   cxx_compiler, cxx_flags, c_flags, link_flags
#                        the compiler and the flags that this build's toolchain and
#                        environment give (the project compiles no C; c_flags is what the
#                        toolchain gives a C compiler)
#   readelf, strip       the binary tools of the toolchain
#   sysroot              the toolchain's sysroot (empty: none)
#   emulator             the command that runs a target program here (empty: none needed)
# Included at the end of the top-level CMakeLists.txt, when every program is known.

get_property(facts_programs GLOBAL PROPERTY SENSORPOLL_PROGRAMS)
get_property(facts_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
if("C" IN_LIST facts_languages)
  set(facts_c_flags "${CMAKE_C_FLAGS}")
else()
  set(facts_c_flags "${CMAKE_C_FLAGS_INIT}")
endif()

set(facts "")
function(sensorpoll_fact name value)
  string(REPLACE ";" " " value "${value}")
  string(REGEX REPLACE "[\r\n]+" " " value "${value}")
  string(STRIP "${value}" value)
  set(facts "${facts}${name}=${value}\n" PARENT_SCOPE)
endfunction()

sensorpoll_fact(version "${PROJECT_VERSION}")
sensorpoll_fact(device "${SENSORPOLL_DEVICE}")
sensorpoll_fact(programs "${facts_programs}")
foreach(program IN LISTS facts_programs)
  sensorpoll_fact(budget.${program} "${BOARD_BUDGET_${program}}")
endforeach()
sensorpoll_fact(static_budget "${BOARD_STATIC_BUDGET}")
sensorpoll_fact(interpreter "${BOARD_INTERPRETER}")
sensorpoll_fact(cxx_compiler "${CMAKE_CXX_COMPILER}")
sensorpoll_fact(cxx_flags "${CMAKE_CXX_FLAGS}")
sensorpoll_fact(c_flags "${facts_c_flags}")
sensorpoll_fact(link_flags "${CMAKE_EXE_LINKER_FLAGS}")
sensorpoll_fact(readelf "${CMAKE_READELF}")
sensorpoll_fact(strip "${CMAKE_STRIP}")
sensorpoll_fact(sysroot "${CMAKE_SYSROOT}")
sensorpoll_fact(emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")

# Written only when it changes, so that what depends on it is not made again for nothing.
set(facts_file "${PROJECT_BINARY_DIR}/sensorpoll-facts.txt")
set(facts_before "")
if(EXISTS "${facts_file}")
  file(READ "${facts_file}" facts_before)
endif()
if(NOT facts STREQUAL facts_before)
  file(WRITE "${facts_file}" "${facts}")
endif()
