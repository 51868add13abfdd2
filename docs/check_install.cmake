# Stages an install of a build (cmake --install with DESTDIR, prefix /usr) and checks what
# lands there: exactly the expected files, the programs executable, the other names of the
# reader's page links to the first, and that page naming the device path of the build.
#
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DEXPECTED=<relative paths> -DBINDIR=bin
#         -DMANDIR=share/man -DDEVICE=/dev/ttyS0 -P check_install.cmake
foreach(var BUILD_DIR STAGE_DIR EXPECTED BINDIR MANDIR DEVICE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE_DIR}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(root ${STAGE_DIR}/usr)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${STAGE_DIR}/*)
# Anything outside the prefix shows as a path that climbs out of it.
list(SORT installed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_text "${installed}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR
          "staged install under ${root} holds\n  ${installed_text}\nexpected\n  ${expected_text}")
endif()

foreach(path ${installed})
  if(path MATCHES "^${BINDIR}/")
    execute_process(COMMAND test -x ${root}/${path} RESULT_VARIABLE not_executable)
    if(not_executable)
      message(FATAL_ERROR "${path} is not executable")
    endif()
  endif()
endforeach()

set(page_dir ${root}/${MANDIR}/man1)
foreach(name sensorpoll-verbose sensorpoll-metrics)
  if(NOT IS_SYMLINK ${page_dir}/${name}.1)
    message(FATAL_ERROR "${name}.1 is not a symbolic link")
  endif()
  file(READ_SYMLINK ${page_dir}/${name}.1 link)
  if(NOT link STREQUAL "sensorpoll.1")
    message(FATAL_ERROR "${name}.1 points to '${link}', not to sensorpoll.1")
  endif()
endforeach()
file(READ ${page_dir}/sensorpoll.1 page)
string(FIND "${page}" "\n.It Pa ${DEVICE}\n" device_at)
if(device_at EQUAL -1)
  message(FATAL_ERROR "sensorpoll.1 does not name the device ${DEVICE} under FILES")
endif()
string(REGEX MATCH "@[A-Z_]+@" placeholder "${page}")
if(placeholder)
  message(FATAL_ERROR "sensorpoll.1 still holds the placeholder ${placeholder}")
endif()

list(LENGTH installed count)
message(STATUS "staged install: ${count} files as expected")
file(REMOVE_RECURSE ${STAGE_DIR})
