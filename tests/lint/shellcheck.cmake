# Runs shellcheck on every shell script of the source tree: each file whose first line starts a
# POSIX shell or bash, and the libraries of scripts/lib and tests/support, which the scripts
# and tests source (checked as bash, the variables they share with the scripts that source them
# left to those).
#   cmake -DSHELLCHECK=... -DSOURCE_DIR=... -P shellcheck.cmake
file(GLOB_RECURSE candidates LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(scripts "")
foreach(file ${candidates})
  if(file MATCHES "^(build|\\.git)/" OR file MATCHES "\\.(cpp|h|md|yml|py|json|txt|cmake|in)$")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} first LIMIT_COUNT 1 LIMIT_INPUT 128)
  if(first MATCHES "^#!(/usr/bin/env )?(/bin/)?(ba|da)?sh( |$)" OR
     first MATCHES "^#!/bin/sh /etc/rc.common")
    list(APPEND scripts ${file})
  endif()
endforeach()
list(LENGTH scripts count)
if(count LESS 20)
  message(FATAL_ERROR "only ${count} shell scripts found under ${SOURCE_DIR}: ${scripts}")
endif()
execute_process(COMMAND ${SHELLCHECK} ${scripts} WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB libraries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/scripts/lib/*.sh
     ${SOURCE_DIR}/tests/support/*.sh)
execute_process(COMMAND ${SHELLCHECK} --shell=bash --exclude=SC2034,SC2154 ${libraries}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE lib_status
                OUTPUT_VARIABLE lib_out ERROR_VARIABLE lib_out)
if(NOT status EQUAL 0 OR NOT lib_status EQUAL 0)
  message(FATAL_ERROR "shellcheck finds problems:\n${out}${lib_out}")
endif()
message(STATUS "shellcheck: ${count} scripts and the libraries of scripts/lib, clean")
