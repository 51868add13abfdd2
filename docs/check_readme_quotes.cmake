# Checks that a document quotes files of the tree exactly as they are: each file's lines, in a
# block of their own, indented by four spaces (Markdown's code block), with an empty line (or
# the document's start or end) before and after it. Run as a script:
#
#   cmake -DDOCUMENT=<README.md> "-DFILES=<file>;<file>..." -P check_readme_quotes.cmake
#
# Fails with the name of every file that the document does not quote so.
cmake_minimum_required(VERSION 3.25)

foreach(var DOCUMENT FILES)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_readme_quotes: ${var} is not set")
  endif()
endforeach()
file(READ "${DOCUMENT}" document)
set(document "\n\n${document}\n")

set(missing "")
foreach(quoted IN LISTS FILES)
  file(READ "${quoted}" text)
  if(NOT text MATCHES "\n$")
    list(APPEND missing "${quoted} (does not end with a line end)")
    continue()
  endif()
  # The block as the document shows it: four spaces before each line that is not empty.
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REGEX REPLACE "\n([^\n])" "\n    \\1" block "\n${text}")
  string(FIND "${document}" "\n${block}\n\n" at)
  if(at EQUAL -1)
    list(APPEND missing "${quoted}")
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${DOCUMENT} does not quote, exactly and as a block of its own:\n  "
                      "${missing}")
endif()
list(LENGTH FILES count)
message(STATUS "${DOCUMENT} quotes each of its ${count} files as it is")
