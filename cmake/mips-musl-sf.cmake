# Cross build for the board on soft-float musl, as OpenWrt builds for a MIPS processor without
# an FPU (ath79's 24Kc: CONFIG_SOFT_FLOAT): 32-bit big-endian MIPS, -msoft-float, the loader
# /lib/ld-musl-mips-sf.so.1, NEEDED libc.so.
#
#   cmake --preset mips-musl-sf
#
# As cmake/mips-musl.cmake, with the sysroot of `scripts/musl-sysroot soft-float` (built once
# and cached when MIPS_SYSROOT is empty): musl built -msoft-float and a soft-float libgcc with
# gcc's start files, all of which toolchain/mips-musl-sf.specs takes from the sysroot.

set(MIPS_TOOLCHAIN_PREFIX "mips-linux-gnu-" CACHE STRING "Prefix of the cross tools")
set(MIPS_SYSROOT "" CACHE PATH "soft-float musl sysroot (empty: built by scripts/musl-sysroot)")
set(MIPS_EMULATOR "qemu-mips-static" CACHE STRING "User-mode emulator for target programs")

set(MIPS_SYSROOT_SCRIPT musl-sysroot soft-float)
set(toolchain_dir "${CMAKE_CURRENT_LIST_DIR}/../toolchain")
cmake_path(NORMAL_PATH toolchain_dir)
set(MIPS_LIBC_FLAGS "-mmusl -msoft-float -specs=${toolchain_dir}/mips-musl-sf.specs")
set(MIPS_LIBC_CXX_FLAGS "-include ${toolchain_dir}/musl-glibc-prereq.h")
include(${CMAKE_CURRENT_LIST_DIR}/mips-other-libc.cmake)
