# GoogleTest: the installed package on the host; built from Debian's source package
# (/usr/src/googletest) when cross compiling or when no installed package is found.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
  # Without either, the tests cannot be built: say what to install (the test check
  # configure.without_googletest holds this line).
  if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest not found (Debian's googletest and libgtest-dev packages): "
                        "the tests need it. scripts/install-deps test installs what the tests "
                        "need; -DSENSORPOLL_TESTS=OFF builds the programs alone.")
  endif()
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
#                                 [SLOW <cost> <regex> [<cost> <regex>...]]
#                                 [<gtest_discover_tests options>...]):
# each case of a GoogleTest binary becomes a CTest test with that environment. The cases whose
# names match a SLOW regex wait out one of the reader's real bounds: they get the label `slow`
# (which the quick test presets leave out) and that COST, so that CTest starts the longest
# first.
# gtest_discover_tests flattens a list given as a property value (only the first variable
# would arrive), so a file that CTest reads after the discovered cases sets it on them.
function(discover_tests_with_environment target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT;SLOW")
  gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  set(slow "")
  while(arg_SLOW)
    list(POP_FRONT arg_SLOW cost regex)
    string(APPEND slow "    if(test MATCHES [==[${regex}]==])\n"
                       "      set_tests_properties(\"\${test}\" PROPERTIES LABELS slow COST ${cost})\n"
                       "    endif()\n")
  endwhile()
  if(slow)
    set(slow "  foreach(test IN LISTS ${target}_TESTS)\n${slow}  endforeach()\n")
  endif()
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake)
  file(GENERATE OUTPUT ${env_file} CONTENT
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS}\n    PROPERTIES ENVIRONMENT [==[${arg_ENVIRONMENT}]==])\n${slow}endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
