# A configure with the tests on a machine without GoogleTest (no installed package, and no
# folder where Debian's source package puts /usr/src/googletest) must fail with the line that names
# the packages and scripts/install-deps test, not with CMake's own error of a missing folder.
# Run as a script:
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> -P check_without_googletest.cmake
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/check_script.cmake)
require_variables(check_without_googletest SOURCE_DIR WORK_DIR)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G Ninja
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DGOOGLETEST_SOURCE_DIR=${WORK_DIR}/no-googletest
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# CMake wraps the message's text: compare it with its line ends and indents made single spaces.
string(REGEX REPLACE "[ \n]+" " " text "${output}")
if(result EQUAL 0)
  problem("the configure without GoogleTest succeeded")
endif()
set(line "GoogleTest not found (Debian's googletest and libgtest-dev packages): the tests need it. scripts/install-deps test installs what the tests need; -DSENSORPOLL_TESTS=OFF builds the programs alone.")
string(FIND "${text}" "${line}" at)
if(at EQUAL -1)
  problem("the configure without GoogleTest does not say:\n  ${line}")
endif()
if(output MATCHES "add_subdirectory")
  problem("the configure without GoogleTest ends in add_subdirectory's error of a missing folder")
endif()
if(problems)
  message("the configure's output:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
end_on_problems("problems with a configure without GoogleTest")
