# Prints the settings that make Debian's cross compiler a uClibc compiler, as the project's
# uClibc toolchain file gives them, one per line: C=<C flags>, CXX=<C++ flags>,
# LINK=<link flags>. scripts/stage-sdk bakes them into its stand-ins for an SDK's compilers.
#
#   cmake -DMIPS_SYSROOT=<uClibc sysroot> -P uclibc-compiler-flags.cmake
if(NOT MIPS_SYSROOT)
  message(FATAL_ERROR "uclibc-compiler-flags: MIPS_SYSROOT is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/mips-uclibc.cmake)
foreach(line "C=${CMAKE_C_FLAGS_INIT}" "CXX=${CMAKE_CXX_FLAGS_INIT}"
             "LINK=${CMAKE_EXE_LINKER_FLAGS_INIT}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
endforeach()
