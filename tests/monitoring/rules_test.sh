#!/usr/bin/env bash
# promtool's tests of the alert rules (monitoring/), on documents that the real programs print:
# the metrics build against the simulated controller for each reply, served by the board's CGI
# script. Each *.test.yml.in here becomes a promtool test (rule_test_input) and must pass.
# Usage: rules_test.sh SOURCE_DIR SENSORSIM METRICS_PROGRAM DEVICE (the build's device path)
set -euo pipefail
export LC_ALL=C
source=$1 sensorsim=$2 metrics=$3 device=$4
tests=$source/tests/monitoring
examples=$source/sim/examples

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/served"

# Each document: its name, then the simulated controller's arguments, and a command that the
# pass runs under, after a "--".
documents=(
  "example $examples/example.reply"
  "splitters $tests/replies/splitters.reply"
  "flooded $tests/replies/flooded.reply"
  "hot $tests/replies/hot.reply"
  "humid $tests/replies/humid.reply"
  "lost-device $tests/replies/lost-device.reply"
  "stalled-temperature $tests/replies/stalled-temperature.reply"
  "unplugged $tests/replies/unplugged.reply"
  "wet-770 $tests/replies/wet-770.reply"
  "wet-760 $tests/replies/wet-760.reply"
  "dry-700 $tests/replies/dry-700.reply"
  "warm-35.5 $tests/replies/warm-35.5.reply"
  "warm-34.5 $tests/replies/warm-34.5.reply"
  "garbage --garbage 200"
  "silent $tests/replies/silent.reply"
  "no-line --line absent $examples/example.reply"
  "line-busy $examples/example.reply -- $tests/hold_line $device"
)

# One pass each, all at once (the silent controller's pass lasts until the watchdog, the
# pass that finds the line held until its wait for the line ends).
passes=()
for entry in "${documents[@]}"; do
  read -r name args <<<"$entry"
  [[ " $args " == *" -- "* ]] || args+=" --"
  # shellcheck disable=SC2086 # the arguments are words of the table above
  "$sensorsim" $args "$metrics" >"$work/$name.prom" 2>"$work/$name.err" &
  passes+=("$!:$name")
done
for pass in "${passes[@]}"; do
  # A failed pass (the watchdog, no line) still prints its document; its status is the reader's.
  wait "${pass%%:*}" || true
  name=${pass#*:}
  [ -s "$work/$name.prom" ] || { echo "no document for $name:" >&2; cat "$work/$name.err" >&2; exit 1; }
  # As a scrape gets it: the CGI script's body, after its header.
  SENSORPOLL_DOCUMENT=$work/$name.prom "$source/deploy/www/cgi-bin/metrics" |
    sed '1,/^\r$/d' >"$work/served/$name.prom"
done

status=0
for template in "$tests"/*.test.yml.in; do
  test=$work/$(basename "$template" .in)
  "$tests/rule_test_input" "$template" "$work/served" |
    sed -e "s|@MONITORING@|$source/monitoring|" -e "s|@TESTS@|$tests|" >"$test"
  promtool test rules "$test" || status=1
done
exit $status
