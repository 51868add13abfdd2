#!/usr/bin/env bash
# amtool's check of monitoring/alertmanager.yml, then each case of routes.txt: the labels of an
# alert reach exactly the receiver given. Every case runs; the status says whether all passed.
# Usage: routes_test.sh ALERTMANAGER_YML ROUTES_TXT
set -uo pipefail
export LC_ALL=C
config=$1 cases=$2

amtool check-config "$config" >/dev/null || { amtool check-config "$config"; exit 1; }
status=0
while read -r receiver labels; do
  case $receiver in '' | '#'*) continue ;; esac
  # shellcheck disable=SC2086 # the labels are words of the table
  got=$(amtool config routes test --config.file "$config" $labels 2>/dev/null)
  if [ "$got" != "$receiver" ]; then
    echo "FAIL: $labels reach ${got:-nothing}, not $receiver" >&2
    status=1
  fi
done <"$cases"
exit $status
