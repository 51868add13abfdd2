# What every script of the project shares; sourced by each. It sets the C locale, so that the
# output of every tool a script reads (readelf, dpkg-query, a build's log) is the same under
# any user's language.
#   say TEXT...              TEXT on standard error, after the script's name
#   fail TEXT...             say TEXT, then exit 1
#   logged LOG WHAT CMD...   runs CMD (a command or a function) with its output appended to
#                            LOG; when it fails, shows the end of LOG and fails "WHAT failed"
#   need_command CMD PKG     fails unless CMD is on PATH, naming the package that brings it
#   need_file FILE PKG       fails unless FILE can be read, naming the package that brings it
#   fact FILE NAME           prints the value of NAME in FILE, the facts file that a configure
#                            run writes (build/<preset>/sensorpoll-facts.txt); fails without it
#   board_fit_sizes BUILD    the sizes that the board fit tests of BUILD printed in their last run
#   cross                    the prefix of the MIPS cross tools: ${cross}gcc, ${cross}readelf
#   jobs                     how many jobs a build runs at once: the processors this process
#                            may use (1 or 2 on a small machine), or SENSORPOLL_JOBS when set
#                            (cmake --build takes it too, as CMAKE_BUILD_PARALLEL_LEVEL)

export LC_ALL=C

say() { echo "${0##*/}: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

logged() {
  local log=$1 what=$2
  shift 2
  "$@" >>"$log" 2>&1 && return 0
  tail -n 60 "$log" >&2
  fail "$what failed (the whole log: $log)"
}

need_command() {
  command -v "$1" >/dev/null || fail "no $1 (package $2)"
}
need_file() {
  [ -r "$1" ] || fail "no $1 (package $2)"
}

fact() {
  local line
  [ -r "$1" ] || fail "no facts file $1 (a configure run writes it)"
  while IFS= read -r line; do
    [ "${line%%=*}" = "$2" ] && { printf '%s\n' "${line#*=}"; return 0; }
  done <"$1"
  fail "no $2 in $1"
}

board_fit_sizes() {
  grep 'bytes stripped' "$1/Testing/Temporary/LastTest.log" | sed 's/^/  /'
}

cross=mips-linux-gnu-

jobs=${SENSORPOLL_JOBS:-$(nproc)}
case "$jobs" in
  '' | *[!0-9]* | 0) fail "SENSORPOLL_JOBS is '$jobs', not a whole number above 0" ;;
esac
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
