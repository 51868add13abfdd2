# Board fit tests of a cross build: each deliverable program needs nothing but the C library
# at run time and, stripped and dynamically linked, stays within its size budget (bytes).
# board_fit_test() adds one test per program, labelled "board", so that `ctest -L board` prints
# the sizes of all of them. The budgets are in cmake/board.cmake.

function(board_fit_test target)
  if(NOT DEFINED BOARD_BUDGET_${target})
    message(FATAL_ERROR "board_fit_test: no size budget for ${target}")
  endif()
  add_test(NAME board_fit.${target}
           COMMAND ${CMAKE_COMMAND}
             -DPROGRAM=$<TARGET_FILE:${target}>
             -DREADELF=${CMAKE_READELF}
             -DSTRIP=${CMAKE_STRIP}
             -DBUDGET=${BOARD_BUDGET_${target}}
             -DSTATIC=${SENSORPOLL_STATIC}
             -DSTATIC_BUDGET=${BOARD_STATIC_BUDGET}
             "-DINTERPRETER=${BOARD_INTERPRETER}"
             -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}
             -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_board_fit.cmake)
  set_tests_properties(board_fit.${target} PROPERTIES LABELS board)

  # cyclerun is the one program that runs safely away from the board (the readers open the
  # serial line): its usage line shows that the build runs at all, static builds included.
  if(target STREQUAL "cyclerun")
    add_test(NAME board_fit.cyclerun.runs COMMAND cyclerun)
    set_tests_properties(board_fit.cyclerun.runs PROPERTIES LABELS board
      PASS_REGULAR_EXPRESSION "^usage: cyclerun seconds \\./command\n$")
  endif()
endfunction()
