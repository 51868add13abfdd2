# find_tool(<var> <program> <package> <what>): the one rule for a tool that some tests need.
# CI (CI=true) must run every test, so there a missing tool fails the configure
# (find_program REQUIRED). Elsewhere the tests that need it are left out, and the configure
# says which and why. <var> is the tool's path, or empty when it is missing.
function(find_tool var program package what)
  set(doc "${program}, from Debian's ${package} package")
  if("$ENV{CI}" STREQUAL "true")
    find_program(${var} ${program} DOC "${doc}" REQUIRED)
  else()
    find_program(${var} ${program} DOC "${doc}")
    if(NOT ${var})
      message(STATUS "${program} not found (Debian's ${package} package): ${what} left out")
      set(${var} "" PARENT_SCOPE)
    endif()
  endif()
endfunction()
