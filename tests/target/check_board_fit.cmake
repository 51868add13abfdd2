# Checks that one program built for the board fits it: run time needs nothing but the C
# library, and the stripped program stays within its size budget. Run as a script:
#
#   cmake -DPROGRAM=<file> -DREADELF=<readelf> -DSTRIP=<strip> -DBUDGET=<bytes>
#         [-DSTATIC=ON] [-DSTATIC_BUDGET=<bytes>] [-DINTERPRETER=<path>] [-DWORK_DIR=<dir>]
#         -P check_board_fit.cmake
#
# A dynamically linked program must list exactly the C library (libc.so.N, or musl's libc.so)
# as NEEDED, besides what its build cannot do without and the board has with the C library:
# - glibc's loader ld.so.1, when the program reads the stack protector's guard
#   (__stack_chk_guard): MIPS glibc keeps it in the loader, so a build with the stack
#   protector (Buildroot's default on glibc) links the loader;
# - libgcc_s.so.1, when a soft-float program imports the compiler's floating-point routines
#   (__adddf3 and the like, for every operation on a float or double): a C++ link takes them
#   from the shared libgcc first, which OpenWrt's images carry (its libc depends on libgcc);
# It must name INTERPRETER as its program interpreter when that is given, and be at most
# BUDGET bytes once stripped. A fully static program (STATIC=ON) must have no program
# interpreter and no NEEDED entry; BUDGET is for dynamic builds and is not applied to it,
# STATIC_BUDGET (when given) is. Prints one line with the sizes; fails with the
# reason otherwise.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_script.cmake)
require_variables(check_board_fit PROGRAM READELF STRIP BUDGET)
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "check_board_fit: no program at ${PROGRAM}")
endif()
if(NOT WORK_DIR)
  get_filename_component(WORK_DIR "${PROGRAM}" DIRECTORY)
endif()
get_filename_component(name "${PROGRAM}" NAME)
# readelf's output is parsed below: in the C locale, not in a translation of binutils.
set(ENV{LC_ALL} C)

# The budget counts the program as it goes onto the board: a stripped copy.
set(stripped "${WORK_DIR}/${name}.stripped")
execute_process(COMMAND "${STRIP}" -o "${stripped}" "${PROGRAM}"
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_board_fit: ${STRIP} failed on ${PROGRAM}: ${error}")
endif()
file(SIZE "${PROGRAM}" unstripped_size)
file(SIZE "${stripped}" size)

execute_process(COMMAND "${READELF}" --wide --dynamic --program-headers --dyn-syms
                        --arch-specific "${stripped}"
                RESULT_VARIABLE status OUTPUT_VARIABLE headers ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_board_fit: ${READELF} failed on ${stripped}: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${headers}")
set(needed "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]*)\\]$" "\\1" library "${line}")
  list(APPEND needed "${library}")
endforeach()
string(REPLACE ";" " " needed_text "${needed}")

set(problems "")
if(STATIC)
  if(headers MATCHES "INTERP")
    list(APPEND problems "has a program interpreter, so it is not fully static")
  endif()
  if(needed)
    list(APPEND problems "needs shared libraries: ${needed_text}")
  endif()
  if(STATIC_BUDGET)
    set(budget_text "budget ${STATIC_BUDGET}, ")
    if(size GREATER STATIC_BUDGET)
      math(EXPR over "${size} - ${STATIC_BUDGET}")
      list(APPEND problems "is ${over} bytes over its static budget")
    endif()
  endif()
  message("${name}: ${size} bytes stripped (${budget_text}${unstripped_size} unstripped),"
          " static build")
else()
  set(allowed "")
  if(headers MATCHES " UND __stack_chk_guard")
    list(APPEND allowed ld.so.1)
  endif()
  set(float_routine "(add|sub|mul|div|neg|eq|ne|ge|gt|le|lt|unord|fix|float|extend|trunc)")
  if(headers MATCHES "FP ABI: Soft float"
     AND headers MATCHES " UND __${float_routine}[a-z]*[sd]f[0-9]")
    list(APPEND allowed libgcc_s.so.1)
  endif()
  set(c_library "")
  set(others "")
  foreach(library IN LISTS needed)
    if(library MATCHES "^libc\\.so(\\.[0-9]+)?$")
      list(APPEND c_library "${library}")
    elseif(NOT library IN_LIST allowed)
      list(APPEND others "${library}")
    endif()
  endforeach()
  list(LENGTH c_library count)
  if(NOT count EQUAL 1 OR others)
    string(REPLACE ";" " " allowed_text "${allowed}")
    list(APPEND problems "needs [${needed_text}] where only the C library (libc.so*) and what \
this build needs besides ([${allowed_text}]) may be")
  endif()
  string(REGEX MATCH "Requesting program interpreter: ([^]\n]*)\]" request "${headers}")
  set(interpreter "${CMAKE_MATCH_1}")
  if(INTERPRETER AND NOT interpreter STREQUAL INTERPRETER)
    list(APPEND problems "names the loader '${interpreter}' where ${INTERPRETER} must be")
  endif()
  if(size GREATER BUDGET)
    math(EXPR over "${size} - ${BUDGET}")
    list(APPEND problems "is ${over} bytes over its budget")
  endif()
  message("${name}: ${size} bytes stripped (budget ${BUDGET}, ${unstripped_size} unstripped),"
          " needs ${needed_text}, loader ${interpreter}")
endif()
file(REMOVE "${stripped}")

if(problems)
  string(REPLACE ";" "; " problems "${problems}")
  message(FATAL_ERROR "${name} does not fit the board: ${problems}")
endif()
