# What a toolchain file for a C library other than glibc needs when its compiler is one built
# for glibc, such as Debian's (g++-mips-linux-gnu): included by cmake/mips-uclibc.cmake and
# cmake/mips-musl.cmake after their settings, with
#   MIPS_SYSROOT_SCRIPT  the script that builds the sysroot when MIPS_SYSROOT is empty, and its
#                        arguments (a list)
#   MIPS_LIBC_FLAGS      the options that make the compiler and its driver use that C library
#   MIPS_LIBC_CXX_FLAGS  C++ compile options that its headers need (may be empty)
# A copy of those files for a board SDK, whose compiler knows its C library, needs none of it.

# Each configure run asks the script again (a cached sysroot costs nothing), so a changed
# configuration of the C library reaches an existing build directory too.
if(NOT MIPS_SYSROOT)
  list(POP_FRONT MIPS_SYSROOT_SCRIPT script)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/${script}" ${MIPS_SYSROOT_SCRIPT}
                  OUTPUT_VARIABLE sysroot_output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/${script} ${MIPS_SYSROOT_SCRIPT} failed; see its messages above")
  endif()
  string(REGEX MATCH "[^\n]+\n?$" sysroot "${sysroot_output}")
  string(STRIP "${sysroot}" MIPS_SYSROOT)
endif()

set(CMAKE_SYSROOT "${MIPS_SYSROOT}")
include(${CMAKE_CURRENT_LIST_DIR}/mips-target.cmake)

# Such a compiler searches glibc's headers and libraries on its own. The header search starts
# empty (-nostdinc) and gets, in the compiler's own order, the C++ headers, the compiler's
# headers and the sysroot's. The C++ headers serve <cstdio> and the like; nothing of the C++
# library is linked (the sysroot's libstdc++.a is empty).
# The compiler's list of header folders is read from its messages: in the C locale, where they
# are the same for every user.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C "${CMAKE_CXX_COMPILER}" -xc++ -E -v -
                INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE search RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot be run: ${search}")
endif()
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)\nEnd of search list.*" "\\1"
       search "${search}")
string(REGEX REPLACE "[ \t]*\n[ \t]*" ";" search "${search}")
set(cxx_includes "")
foreach(dir IN LISTS search)
  string(STRIP "${dir}" dir)
  if(dir MATCHES "/c\\+\\+/")
    string(APPEND cxx_includes "-isystem ${dir} ")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
# "=" stands for the sysroot, so the flags hold no path of it.
set(c_includes "-isystem ${gcc_include} -isystem =/usr/include")

string(PREPEND CMAKE_C_FLAGS_INIT "${MIPS_LIBC_FLAGS} -nostdinc ${c_includes} ")
string(PREPEND CMAKE_CXX_FLAGS_INIT
       "${MIPS_LIBC_FLAGS} -nostdinc ${cxx_includes}${c_includes} ${MIPS_LIBC_CXX_FLAGS} ")
