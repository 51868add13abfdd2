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
# set the three settings below to the SDK's compiler prefix and sysroot, and replace the last
# part (marked): an SDK's own uClibc compiler knows its headers, libraries and loader.

# 1. Compiler prefix: the tools are ${MIPS_TOOLCHAIN_PREFIX}gcc, g++, strip, readelf, ...
set(MIPS_TOOLCHAIN_PREFIX "mips-linux-gnu-" CACHE STRING "Prefix of the cross tools")
# 2. Sysroot: uClibc's headers, libraries, start files and dynamic loader.
set(MIPS_SYSROOT "" CACHE PATH "uClibc sysroot (empty: built by scripts/uclibc-sysroot)")
# 3. Emulator that runs target programs on the build machine (tests, test discovery).
set(MIPS_EMULATOR "qemu-mips-static" CACHE STRING "User-mode emulator for target programs")

# ---- Only for a compiler built for glibc, such as Debian's (a copy for an SDK replaces this
# part with: set(CMAKE_SYSROOT "${MIPS_SYSROOT}") and include(.../mips-target.cmake)).
set(toolchain_dir "${CMAKE_CURRENT_LIST_DIR}/../toolchain")
cmake_path(NORMAL_PATH toolchain_dir)
set(MIPS_SYSROOT_SCRIPT uclibc-sysroot)
# -muclibc: the loader (/lib/ld-uClibc.so.0) and the library functions the compiler may call
# are uClibc's. The specs file takes start files and libraries from the sysroot.
set(MIPS_LIBC_FLAGS "-muclibc -specs=${toolchain_dir}/mips-uclibc.specs")
# libstdc++'s configuration promises two functions uClibc lacks: a header declares them.
set(MIPS_LIBC_CXX_FLAGS "-include ${toolchain_dir}/uclibc-quick-exit.h")
include(${CMAKE_CURRENT_LIST_DIR}/mips-other-libc.cmake)
