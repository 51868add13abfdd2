# Configures and builds the source as the OpenWrt package unpacks it: the folders that its
# Makefile lists in PKG_FILE_DEPENDS and no others, so without tests/ and packaging/. Run as a
# script:
#
#   cmake -DMAKEFILE=<packaging/openwrt/sensorpoll/Makefile> -DSOURCE_DIR=<the project>
#         -DWORK_DIR=<scratch folder> -DGENERATOR=<generator> -DCXX=<C++ compiler>
#         -P configure_source_package.cmake
#
# With CTest's BUILD_TESTING on, as a build that does not turn it off has it, the configure
# succeeds and builds the programs alone; asking for the tests as well (SENSORPOLL_TESTS=ON)
# fails and says what is missing. Prints every problem, then fails if there was one.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_script.cmake)
require_variables(configure_source_package MAKEFILE SOURCE_DIR WORK_DIR GENERATOR CXX)

file(READ ${MAKEFILE} makefile)
if(NOT makefile MATCHES "\nPKG_FILE_DEPENDS:=\\$\\(addprefix \\$\\(SENSORPOLL_SOURCE_TREE\\)/, *\\\\\n([^)]*)\\)")
  message(FATAL_ERROR "configure_source_package: no PKG_FILE_DEPENDS list in ${MAKEFILE}")
endif()
separate_arguments(parts UNIX_COMMAND "${CMAKE_MATCH_1}")
foreach(folder tests packaging)
  if(folder IN_LIST parts)
    problem("the package copies ${folder}/: this check needs a source without it")
  endif()
endforeach()

set(source ${WORK_DIR}/source)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${source})
foreach(part IN LISTS parts)
  file(COPY ${SOURCE_DIR}/${part} DESTINATION ${source})
endforeach()

# The cases: the build folder, the options (| between them), whether the configure succeeds,
# and a text that its output holds.
set(cases
  programs "-DBUILD_TESTING=ON" yes "no tests/ or packaging/: the programs alone are built"
  tests "-DBUILD_TESTING=ON|-DSENSORPOLL_TESTS=ON" no
    "SENSORPOLL_TESTS=ON needs the tests/ and packaging/ folders")
while(cases)
  list(POP_FRONT cases name options succeeds text)
  string(REPLACE "|" ";" options "${options}")
  string(REPLACE ";" " " shown "${options}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK_DIR}/${name} -G ${GENERATOR}
                    -DCMAKE_CXX_COMPILER=${CXX} ${options}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")
  if(succeeds AND NOT status EQUAL 0)
    problem("configure with ${shown} failed (status ${status}):\n${output}")
  elseif(NOT succeeds AND status EQUAL 0)
    problem("configure with ${shown} succeeded where it must fail")
  elseif(NOT flat MATCHES "${text}")
    problem("configure with ${shown} does not say '${text}':\n${output}")
  endif()
endwhile()

if(NOT problems)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/programs
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    problem("the build of the programs alone failed:\n${output}")
  endif()
endif()

end_on_problems("problems with the source as the OpenWrt package unpacks it")
message(STATUS "the source without tests/ and packaging/ configures with BUILD_TESTING=ON "
               "and builds the programs alone")
