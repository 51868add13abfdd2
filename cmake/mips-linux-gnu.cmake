# Cross build for the board: Linux on 32-bit big-endian MIPS.
#
# This file uses Debian's packaged cross compiler (g++-mips-linux-gnu) and runs target
# programs on the build machine through qemu user emulation (qemu-user-static).
# For a board SDK (a uClibc toolchain with its own sysroot), copy this file beside it and
# change the three settings below; nothing else in it names a path (the rest, shared with
# the uClibc toolchain file, is in mips-target.cmake).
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

# Debian's cross compiler has its libraries in its default search path, so it is given no
# CMAKE_SYSROOT; the sysroot serves the lookups of target libraries and the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/mips-target.cmake)
