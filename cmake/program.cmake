# Compile and link settings of the deliverable programs. They keep to the C library:
# no exceptions, no RTTI, no unwind tables, and no C++ runtime library at run time.
add_library(program_settings INTERFACE)
target_compile_options(program_settings INTERFACE
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables)
target_link_options(program_settings INTERFACE -Wl,--as-needed)
if(SENSORPOLL_STATIC)
  target_link_options(program_settings INTERFACE -static)
endif()

# sensorpoll_program(<target> <sources>...): a deliverable program, installed to bin.
function(sensorpoll_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE program_settings)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
