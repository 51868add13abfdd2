# What every toolchain file of the board sets once its three settings are known
# (MIPS_TOOLCHAIN_PREFIX, MIPS_SYSROOT, MIPS_EMULATOR): Linux on 32-bit big-endian MIPS, the
# cross tools by their prefix, target libraries and packages from the sysroot alone, the
# emulator for target programs, and position-dependent executables. Included at the end of the
# settings of cmake/mips-linux-gnu.cmake and cmake/mips-uclibc.cmake, and of a copy of either
# kept beside them.

# CMake reads the toolchain file again for its compiler checks; they get the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIPS_TOOLCHAIN_PREFIX MIPS_SYSROOT MIPS_EMULATOR)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(CMAKE_C_COMPILER "${MIPS_TOOLCHAIN_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${MIPS_TOOLCHAIN_PREFIX}g++")
# Target libraries and packages are looked up in the sysroot, never on the build machine.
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
