# GoogleTest: the installed package on the host; built from Debian's source package
# (/usr/src/googletest) when cross compiling or when no installed package is found.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Recent source trees define the namespaced names themselves; older ones do not.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
include(GoogleTest)

# discover_tests_with_environment(<target> TIMEOUT <seconds> ENVIRONMENT <VAR=value>...
#                                 [<gtest_discover_tests options>...]):
# each case of a GoogleTest binary becomes a CTest test with that environment.
# gtest_discover_tests flattens a list given as a property value (only the first variable
# would arrive), so a file that CTest reads after the discovered cases sets it on them.
function(discover_tests_with_environment target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT")
  gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake)
  file(GENERATE OUTPUT ${env_file} CONTENT
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS}\n    PROPERTIES ENVIRONMENT [==[${arg_ENVIRONMENT}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
