#!/bin/sh
# The operators' settings check (monitoring/check-settings) on a table of settings files,
# check-settings/NAME.rules.yml: each bad one fails with exit status 1 and names every fault
# (NAME.out, exactly; nothing on standard error), the good one passes with no output, and so
# does the shipped settings file.
# Usage: check_settings_test.sh SOURCE_DIR (promtool on PATH, or named by PROMTOOL)
export LC_ALL=C
source=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$source/tests/monitoring" || exit 1

status=0
for settings in check-settings/*.rules.yml; do
	name=${settings%.rules.yml}
	case $name in */good) want=0 ;; *) want=1 ;; esac
	"$source/monitoring/check-settings" "$settings" >"$work/out" 2>"$work/err"
	got=$?
	if [ "$got" != "$want" ]; then
		echo "$settings: exit status $got, not $want"
		status=1
	fi
	if ! diff -u "$name.out" "$work/out"; then
		echo "$settings: not the output of $name.out"
		status=1
	fi
	if [ -s "$work/err" ]; then
		echo "$settings: standard error:"
		cat "$work/err"
		status=1
	fi
done
if ! out=$("$source/monitoring/check-settings" 2>&1) || [ -n "$out" ]; then
	echo "the shipped settings.rules.yml does not pass:"
	printf '%s\n' "$out"
	status=1
fi
exit $status
