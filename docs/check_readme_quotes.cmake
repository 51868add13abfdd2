# Checks that a document quotes texts exactly as they are: each file's lines, in a block of
# their own. Run as a script:
#
#   cmake -DDOCUMENT=<README.md> "-DFILES=<file>;<file>..." [-DSTYLE=mdoc]
#         ["-DMASKED=<name>;<name>..."] -P check_readme_quotes.cmake
#
# The files are files of the tree, or texts that a test wrote (what a program printed). The
# block is, by STYLE:
#   markdown (the default)  Markdown's code block: each line indented by four spaces, with an
#                           empty line (or the document's start or end) before and after it;
#   mdoc                    the text of a literal display of a manual page (.Bd -literal ...
#                           .Ed), written with `\e` for a backslash and `\-` for a hyphen: it
#                           starts the display, or follows a command line of it ("$ ..."), and
#                           ends the display.
# MASKED names values that differ from run to run: a number with six decimals after one of
# these names (a metrics sample's clock value) stands for any such number, in the document and
# in the files.
#
# Fails with the name of every file that the document does not quote so.
cmake_minimum_required(VERSION 3.25)

foreach(var DOCUMENT FILES)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_readme_quotes: ${var} is not set")
  endif()
endforeach()
if(NOT DEFINED STYLE)
  set(STYLE markdown)
endif()
if(NOT STYLE MATCHES "^(markdown|mdoc)$")
  message(FATAL_ERROR "check_readme_quotes: STYLE is '${STYLE}', not markdown or mdoc")
endif()

function(mask_values text_var)
  set(text "${${text_var}}")
  set(decimals "[0-9][0-9][0-9][0-9][0-9][0-9]")
  foreach(name IN LISTS MASKED)
    string(REGEX REPLACE "${name} [0-9]+\\.${decimals}\n" "${name} <masked>\n" text "${text}")
  endforeach()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${DOCUMENT}" document)
set(document "\n\n${document}\n")
mask_values(document)

set(missing "")
foreach(quoted IN LISTS FILES)
  file(READ "${quoted}" text)
  if(NOT text MATCHES "\n$")
    list(APPEND missing "${quoted} (does not end with a line end)")
    continue()
  endif()
  mask_values(text)
  if(STYLE STREQUAL "markdown")
    # The block as the document shows it: four spaces before each line that is not empty.
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REGEX REPLACE "\n([^\n])" "\n    \\1" block "\n${text}")
    string(FIND "${document}" "\n${block}\n\n" at)
  else()
    string(REPLACE "\\" "\\e" block "${text}")
    string(REPLACE "-" "\\-" block "${block}")
    string(FIND "${document}" "\n${block}.Ed\n" at)
    if(NOT at EQUAL -1)
      # The line before the text: the display's start or a command line.
      string(SUBSTRING "${document}" 0 ${at} before)
      string(FIND "${before}" "\n" line_start REVERSE)
      string(SUBSTRING "${before}" ${line_start} -1 line_before)
      if(NOT line_before MATCHES "^\n(\\.Bd -literal|\\$ )")
        set(at -1)
      endif()
    endif()
  endif()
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
