# Checks that every relative link of the given Markdown documents leads somewhere: the file (or
# folder) exists, and an anchor (#name) names a heading of the Markdown file it points into, as
# GitHub makes a heading's anchor. Run as a script:
#
#   cmake "-DDOCUMENTS=<file>;<file>..." -P check_links.cmake
#
# Links to other sites (a scheme such as https:) are not followed. Fails with every link that
# leads nowhere, each with its document.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED DOCUMENTS OR "${DOCUMENTS}" STREQUAL "")
  message(FATAL_ERROR "check_links: DOCUMENTS is not set")
endif()

# anchors(<var> <file>): the anchors of the file's headings, each heading's text in lower case
# without its punctuation, its blanks made hyphens.
function(anchors var file)
  file(STRINGS "${file}" headings REGEX "^#+ ")
  set(result "")
  foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^#+ +" "" anchor "${heading}")
    string(TOLOWER "${anchor}" anchor)
    string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
    string(REPLACE " " "-" anchor "${anchor}")
    list(APPEND result "${anchor}")
  endforeach()
  set(${var} "${result}" PARENT_SCOPE)
endfunction()

set(broken "")
set(count 0)
foreach(document IN LISTS DOCUMENTS)
  file(READ "${document}" text)
  get_filename_component(document "${document}" ABSOLUTE)
  get_filename_component(dir "${document}" DIRECTORY)
  # Square brackets and semicolons would bend CMake's lists: a link's "](" becomes ">(" first.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL ">\\([^)# \n]*(#[^) \n]*)?\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^>\\((.*)\\)$" "\\1" target "${link}")
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    math(EXPR count "${count} + 1")
    string(REGEX REPLACE "#.*" "" path "${target}")
    if(path STREQUAL "")
      set(file "${document}")
    else()
      set(file "${dir}/${path}")
    endif()
    if(NOT EXISTS "${file}")
      list(APPEND broken "${document}: ${target} (no such file)")
      continue()
    endif()
    if(target MATCHES "#(.*)$")
      set(anchor "${CMAKE_MATCH_1}")
      if(IS_DIRECTORY "${file}" OR NOT file MATCHES "\\.md$")
        list(APPEND broken "${document}: ${target} (an anchor into a file that is not Markdown)")
        continue()
      endif()
      anchors(known "${file}")
      if(NOT anchor IN_LIST known)
        list(APPEND broken "${document}: ${target} (no such heading)")
      endif()
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " broken)
  message(FATAL_ERROR "links that lead nowhere:\n  ${broken}")
endif()
message(STATUS "every one of the ${count} relative links leads to its file and heading")
