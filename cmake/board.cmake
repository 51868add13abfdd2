# What a program must keep to on the board. Each deliverable program, stripped and dynamically
# linked, stays within its size budget (bytes); the board fit tests (tests/target) check it and
# the facts file (cmake/facts.cmake) gives it to the scripts that check the SDKs' builds.
set(BOARD_BUDGET_sensorpoll 9500)
set(BOARD_BUDGET_sensorpoll-verbose 11000)
# The metrics build is some 2.3 KB larger than the verbose one. The verbose report is calls of
# printf; the document puts its lines and numbers together itself, since glibc's snprintf takes
# some 1,400 instructions a line and the document has three lines a device. (A renderer that
# built the lines in place and took its values from the C library's %f came to 12,100 bytes at
# -Os, still larger, and took 8.5 % and 44 % more instructions a pass than the plain build on the
# two benchmark replies.) Publishing the document to a file itself (--output: a locked
# temporary file, fsync and rename) adds some 2.8 KB, a third of it the C library's calls it
# imports, and the renderer's explicit calls (one a line, for reading) some 250 bytes more
# (700 under PIE) than its format language took. Keeping other users out of publishing (the
# folder's owner and mode, the target's type, a leftover's owner and links looked at before and
# after its lock, the mode set once the document is whole) adds some 2.4 KB more. The budget
# holds every SDK's build (scripts/stage-sdk measures each; docs/building.md has the table).
set(BOARD_BUDGET_sensorpoll-metrics 20500)
set(BOARD_BUDGET_cyclerun 5000)
# The SNMP helper: its own parsers of the document and of the agent's requests, the table's
# walk, the water check's state file and its start of agentxtrap; some 14 KB of code, and its
# data page-aligned after it (22.2 KB stripped on uClibc-ng and musl).
set(BOARD_BUDGET_sensorpoll-snmp 24000)
# A C library small enough to link in whole gives each static program a budget too, and a
# board's C library names its own loader.
set(BOARD_STATIC_BUDGET "" CACHE STRING
  "Stripped size limit of each fully static program in bytes (empty: none)")
set(BOARD_INTERPRETER "" CACHE STRING
  "Program interpreter that dynamically linked programs must name (empty: any)")
