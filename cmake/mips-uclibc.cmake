# Cross build for the board with its own C library: uClibc-ng on 32-bit big-endian MIPS.
#
# This file drives Debian's packaged cross compiler (g++-mips-linux-gnu, built for glibc)
# against a uClibc-ng sysroot, so the programs are built as the board's SDK builds them:
# uClibc's headers and libraries only, the loader /lib/ld-uClibc.so.0, NEEDED libc.so.0.
# Target programs run on the build machine through qemu user emulation (qemu-user-static).
#
#   cmake --preset mips-uclibc      (or mips-uclibc-static)
#
# Without MIPS_SYSROOT, scripts/uclibc-sysroot builds the sysroot from Debian's
# uclibc-source (once; it is cached) and this file uses it. For a board SDK, copy this file,
# set the three settings below to the SDK's compiler prefix and sysroot, and drop the last
# part (marked): an SDK's own uClibc compiler knows its headers, libraries and loader.

# 1. Compiler prefix: the tools are ${MIPS_TOOLCHAIN_PREFIX}gcc, g++, strip, readelf, ...
set(MIPS_TOOLCHAIN_PREFIX "mips-linux-gnu-" CACHE STRING "Prefix of the cross tools")
# 2. Sysroot: uClibc's headers, libraries, start files and dynamic loader.
set(MIPS_SYSROOT "" CACHE PATH "uClibc sysroot (empty: built by scripts/uclibc-sysroot)")
# 3. Emulator that runs target programs on the build machine (tests, test discovery).
set(MIPS_EMULATOR "qemu-mips-static" CACHE STRING "User-mode emulator for target programs")

# Each configure run asks the script again (a cached sysroot costs nothing), so a changed
# configuration of the C library reaches an existing build directory too.
if(NOT MIPS_SYSROOT)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/uclibc-sysroot"
                  OUTPUT_VARIABLE sysroot_output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/uclibc-sysroot failed; see its messages above")
  endif()
  string(REGEX MATCH "[^\n]+\n?$" sysroot "${sysroot_output}")
  string(STRIP "${sysroot}" MIPS_SYSROOT)
endif()

set(CMAKE_SYSROOT "${MIPS_SYSROOT}")
include(${CMAKE_CURRENT_LIST_DIR}/mips-target.cmake)

# ---- Only for a compiler built for glibc, such as Debian's (a copy for an SDK ends above).
# Such a compiler searches glibc's headers and libraries on its own. The header search starts
# empty (-nostdinc) and gets, in the compiler's own order, the C++ headers, the compiler's
# headers and uClibc's. The C++ headers serve <cstdio> and the like; nothing of the C++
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

set(toolchain_dir "${CMAKE_CURRENT_LIST_DIR}/../toolchain")
cmake_path(NORMAL_PATH toolchain_dir)
# -muclibc: the loader (/lib/ld-uClibc.so.0) and the library functions the compiler may call
# are uClibc's. The specs file takes start files and libraries from the sysroot.
set(uclibc_flags "-muclibc -specs=${toolchain_dir}/mips-uclibc.specs")
# libstdc++'s configuration promises two functions uClibc lacks: a header declares them.
set(quick_exit "-include ${toolchain_dir}/uclibc-quick-exit.h")

string(PREPEND CMAKE_C_FLAGS_INIT "${uclibc_flags} -nostdinc ${c_includes} ")
string(PREPEND CMAKE_CXX_FLAGS_INIT
       "${uclibc_flags} -nostdinc ${cxx_includes}${c_includes} ${quick_exit} ")
