# Cross build for the board on musl, the C library of OpenWrt and one of Buildroot's: 32-bit
# big-endian MIPS.
#
# This file drives Debian's packaged cross compiler (g++-mips-linux-gnu, built for glibc)
# against a musl sysroot: musl's headers and libraries only, the loader
# /lib/ld-musl-mips.so.1 (the hard-float name; this compiler builds hard-float code), NEEDED
# libc.so. Target programs run on the build machine through qemu user emulation
# (qemu-user-static).
#
#   cmake --preset mips-musl      (or mips-musl-static)
#
# Without MIPS_SYSROOT, scripts/musl-sysroot builds the sysroot from Debian's musl source
# package (once; it is cached) and this file uses it. For a board SDK, copy this file, set the
# three settings below to the SDK's compiler prefix and sysroot, and replace the last part
# (marked): an SDK's own musl compiler knows its headers, libraries and loader.

# 1. Compiler prefix: the tools are ${MIPS_TOOLCHAIN_PREFIX}gcc, g++, strip, readelf, ...
set(MIPS_TOOLCHAIN_PREFIX "mips-linux-gnu-" CACHE STRING "Prefix of the cross tools")
# 2. Sysroot: musl's headers, libraries, start files and dynamic loader.
set(MIPS_SYSROOT "" CACHE PATH "musl sysroot (empty: built by scripts/musl-sysroot)")
# 3. Emulator that runs target programs on the build machine (tests, test discovery).
set(MIPS_EMULATOR "qemu-mips-static" CACHE STRING "User-mode emulator for target programs")

# ---- Only for a compiler built for glibc, such as Debian's (a copy for an SDK replaces this
# part with: set(CMAKE_SYSROOT "${MIPS_SYSROOT}") and include(.../mips-target.cmake)).
set(toolchain_dir "${CMAKE_CURRENT_LIST_DIR}/../toolchain")
cmake_path(NORMAL_PATH toolchain_dir)
set(MIPS_SYSROOT_SCRIPT musl-sysroot)
# -mmusl: the loader and the library functions the compiler may call are musl's. The specs
# file takes start files and libraries from the sysroot.
set(MIPS_LIBC_FLAGS "-mmusl -specs=${toolchain_dir}/mips-musl.specs")
# The C++ headers test the glibc version: a header answers for musl.
set(MIPS_LIBC_CXX_FLAGS "-include ${toolchain_dir}/musl-glibc-prereq.h")
include(${CMAKE_CURRENT_LIST_DIR}/mips-other-libc.cmake)
