# What a program must keep to on the board. Each deliverable program, stripped and dynamically
# linked, stays within its size budget (bytes); the board fit tests (tests/target) check it and
# the facts file (cmake/facts.cmake) gives it to the scripts that check the SDKs' builds.
set(BOARD_BUDGET_sensorpoll 9500)
set(BOARD_BUDGET_sensorpoll-verbose 11000)
# The metrics build is larger than the verbose one for now (its document's code, some 2.3 KB
# more than the verbose report's); the aim is to bring it within the verbose build's size.
# The SDKs' builds (scripts/stage-sdk) are held to the same budget.
set(BOARD_BUDGET_sensorpoll-metrics 17000)
set(BOARD_BUDGET_cyclerun 5000)
# A C library small enough to link in whole gives each static program a budget too, and a
# board's C library names its own loader.
set(BOARD_STATIC_BUDGET "" CACHE STRING
  "Stripped size limit of each fully static program in bytes (empty: none)")
set(BOARD_INTERPRETER "" CACHE STRING
  "Program interpreter that dynamically linked programs must name (empty: any)")
