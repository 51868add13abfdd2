# Cross build for the board: Linux on 32-bit big-endian MIPS.
#
# This file uses Debian's packaged cross compiler (g++-mips-linux-gnu) and runs target
# programs on the build machine through qemu user emulation (qemu-user-static).
# For a board SDK (a uClibc toolchain with its own sysroot), copy this file and change
# the three settings below; nothing else in it names a path.
#
#   cmake -S . -B build/mips -DCMAKE_TOOLCHAIN_FILE=cmake/mips-linux-gnu.cmake
#   (or: cmake --preset mips)

# 1. Compiler prefix: the tools are ${MIPS_TOOLCHAIN_PREFIX}gcc, g++, strip, readelf, ...
#    A board SDK gives a full path, e.g. /opt/sdk/bin/mips-linux-uclibc-
set(MIPS_TOOLCHAIN_PREFIX "mips-linux-gnu-" CACHE STRING "Prefix of the cross tools")
# 2. Sysroot: the target's C library, headers and dynamic loader.
set(MIPS_SYSROOT "/usr/mips-linux-gnu" CACHE PATH "Target system root")
# 3. Emulator that runs target programs on the build machine (tests, test discovery).
set(MIPS_EMULATOR "qemu-mips-static" CACHE STRING "User-mode emulator for target programs")

# CMake reads this file again for its compiler checks; they get the same three settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIPS_TOOLCHAIN_PREFIX MIPS_SYSROOT MIPS_EMULATOR)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(CMAKE_C_COMPILER "${MIPS_TOOLCHAIN_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${MIPS_TOOLCHAIN_PREFIX}g++")
# Debian's cross compiler has its libraries in its default search path; the sysroot is
# used to find target libraries and packages, never the build machine's.
set(CMAKE_FIND_ROOT_PATH "${MIPS_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L tells the emulator where the target's dynamic loader and shared libraries are.
set(CMAKE_CROSSCOMPILING_EMULATOR "${MIPS_EMULATOR};-L;${MIPS_SYSROOT}")

# The board's programs are position-dependent executables. Position-independent MIPS
# code reaches every function and global through the GOT, which costs size and speed on
# the board, and a randomised load address gains a board that runs these three programs
# little. Debian's cross compiler builds PIE unless told not to.
set(CMAKE_C_FLAGS_INIT "-fno-pie")
set(CMAKE_CXX_FLAGS_INIT "-fno-pie")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-no-pie")
