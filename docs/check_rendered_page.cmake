# Checks that the Markdown rendering of a manual page that the documents link (docs/man/PAGE.md,
# readable where the page's source is not) is what mandoc makes of this build's page now.
# Run as a script:
#   cmake -DMANDOC=<mandoc> -DPAGE=<built page> -DRENDERED=<docs/man/PAGE.md> -P check_rendered_page.cmake
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/check_script.cmake)
require_variables(check_rendered_page MANDOC PAGE RENDERED)

execute_process(COMMAND ${MANDOC} -T markdown ${PAGE} RESULT_VARIABLE result
                OUTPUT_VARIABLE rendering ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mandoc -T markdown ${PAGE} failed: ${errors}")
endif()
file(READ ${RENDERED} committed)
if(NOT rendering STREQUAL committed)
  problem("${RENDERED} is not the page's rendering; make it anew with\n"
          "  mandoc -T markdown ${PAGE} >${RENDERED}")
endif()
end_on_problems("rendered page out of date")
