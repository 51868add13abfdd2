# Compile and link settings of the deliverable programs. They keep to the C library:
# no exceptions, no RTTI, no unwind tables, and no C++ runtime library at run time.
# Each function and object gets its own section so that the linker drops what no program
# uses (the out-of-line copies of inlined helpers, the verbose-only code in the plain
# build), and symbols stay local to the executable, which keeps them out of the dynamic
# symbol table (on MIPS every global symbol there also costs a GOT entry).
add_library(program_settings INTERFACE)
target_compile_options(program_settings INTERFACE
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections -fvisibility=hidden)
target_link_options(program_settings INTERFACE -Wl,--as-needed -Wl,--gc-sections)
# A 64-bit time_t and file offsets where the C library makes them a choice (glibc on a 32-bit
# port): the board's clock then goes on past January 2038. musl has them always. uClibc-ng
# 1.0.35, the board's, has only a 32-bit time_t (unix_time.cpp reads the clock past 2038
# there), and its 64-bit file offsets would only bring a second set of file calls into a
# static program.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <features.h>
#ifdef __UCLIBC__
#error uClibc-ng
#endif
int main() {}" SENSORPOLL_TIME_BITS_CHOICE)
if(SENSORPOLL_TIME_BITS_CHOICE)
  target_compile_definitions(program_settings INTERFACE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()
if(SENSORPOLL_STATIC)
  target_link_options(program_settings INTERFACE -static)
endif()

# sensorpoll_program(<target> <sources>...): a deliverable program, installed to bin. The
# global property SENSORPOLL_PROGRAMS lists them all, for the tests that check each one.
function(sensorpoll_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE program_settings)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The board fit tests (tests/target) and the packaging checks take the programs from this list.
  set_property(GLOBAL APPEND PROPERTY SENSORPOLL_PROGRAMS ${target})
endfunction()
