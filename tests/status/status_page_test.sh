#!/usr/bin/env bash
# The board's status page as a browser shows it: BusyBox httpd with deploy/'s CGI scripts and
# httpd.conf, on a loopback port, serving the document that SOURCE gives, rendered by headless
# Chromium. What the page shows (tests/status/page_text.py of the DOM that Chromium built) must
# be the text of EXPECTED, with the pass's end time, its duration and the document's age put
# as DATE, TIME and AGE once each is checked: the date is the document's timestamp as `date -u`
# writes it, the age that of the file (dated 30 s back) while Chromium fetched the page. The
# page served must also
# be what BusyBox's own shell and awk make of the script, and a client that the allow-list does
# not name must be refused. A screenshot of a phone's screen is left in SHOT.
# Usage: status_page_test.sh DEPLOY_DIR EXPECTED SHOT SOURCE [NAME=VALUE...]
#   SOURCE: a reply (*.reply), for a pass of $SENSORPOLL_METRICS against $SENSORSIM that
#   publishes the document; a document (*.prom) as it is; or "none", no document yet.
#   NAME=VALUE: the server's environment (SENSORPOLL_FLOOD_THRESHOLD=..., say).
set -euo pipefail
# shellcheck source=tests/support/start_httpd.sh
. "$(dirname "$0")/../support/start_httpd.sh"
export LC_ALL=C
[ $# -ge 4 ] || { echo "usage: status_page_test.sh DEPLOY_DIR EXPECTED SHOT SOURCE [NAME=VALUE...]" >&2; exit 2; }
deploy=$(realpath "$1") expected=$2 shot=$3 source=$4
shift 4
here=$(dirname "$(realpath "$0")")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The CGI script runs with BusyBox's awk and date, as on the board: they come first on the
# server's PATH.
mkdir "$work/applets"
for applet in awk date cat; do ln -s "$(command -v busybox)" "$work/applets/$applet"; done
document=$work/sensorpoll.prom
server_env=(PATH="$work/applets:$PATH" SENSORPOLL_DOCUMENT="$document" "$@")

case "$source" in
  none) ;;
  *.reply)
    status=0
    "$SENSORSIM" "$source" -- "$SENSORPOLL_METRICS" --output "$document" || status=$?
    [ -f "$document" ] || { echo "the pass of $source published no document (status $status)" >&2; exit 1; } ;;
  *) cp "$source" "$document" ;;
esac
[ ! -f "$document" ] || touch -d "@$(($(date +%s) - 30))" "$document"

start_httpd "$deploy" "${server_env[@]}"

browser() {
  HOME=$work timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --user-data-dir="$work/profile" "$@" "$url/cgi-bin/status" 2>>"$work/chromium.log"
}
before=$(date +%s)
browser --dump-dom >"$work/dom.html" || { tail -n 5 "$work/chromium.log" >&2; fail "chromium --dump-dom failed"; }
after=$(date +%s)
# A phone's screen: 390 by 844 CSS pixels.
browser --window-size=390,844 --screenshot="$shot" >/dev/null ||
  { tail -n 5 "$work/chromium.log" >&2; fail "chromium --screenshot failed"; }

# What the page shows, its clock values checked and put as DATE, TIME and AGE.
shown=$(python3 "$here/page_text.py" <"$work/dom.html")
if [ -f "$document" ]; then
  stamp=$(sed -n 's/^sensorpoll_pass_timestamp_seconds \([0-9]*\)\(\.[0-9]*\)\{0,1\}$/\1/p' "$document")
  if [ -n "$stamp" ]; then
    date=$(date -u -d "@$stamp" '+%Y-%m-%d %H:%M:%S UTC')
    grep -qxF "pass Ended: $date" <<<"$shown" || fail "the page does not give the pass's end as $date"
    shown=${shown//"pass Ended: $date"/pass Ended: DATE}
  fi
  age=$(sed -n 's/^pass Document age: \([0-9]*\) s (by the board.s clock)$/\1/p' <<<"$shown")
  mtime=$(stat -c %Y "$document")
  if [ -n "$age" ] && [ "$age" -ge $((before - mtime)) ] && [ "$age" -le $((after - mtime)) ]; then
    shown=${shown//"pass Document age: $age s"/pass Document age: AGE}
  else
    fail "the page gives no document age of $((before - mtime)) to $((after - mtime)) s"
  fi
  took=$(sed -n 's/^pass Took: \([0-9]*\.[0-9][0-9]\) s$/\1/p' <<<"$shown")
  [ -z "$took" ] || shown=${shown//"pass Took: $took s"/pass Took: TIME}
fi
if ! diff -u "$expected" <(printf '%s\n' "$shown") >&2; then
  fail "the page shows other than $expected"
fi

# The script under BusyBox's own shell gives the page that httpd served (dash runs it there,
# /bin/sh of this machine); a page a few kilobytes in size.
served=$(curl -s "$url/cgi-bin/status")
own=$(env "${server_env[@]}" busybox sh "$deploy/www/cgi-bin/status" | sed '1,/^\r$/d')
# shellcheck disable=SC2001  # a line of a multi-line text, anchored at its start
[ "$(sed 's/[0-9]* s (by/AGE (by/' <<<"$served")" = "$(sed 's/[0-9]* s (by/AGE (by/' <<<"$own")" ] ||
  fail "busybox sh makes another page of the script than httpd served"
size=${#served}
[ "$size" -le 8192 ] || fail "the page is $size bytes, more than 8 KB"

# A client that the allow-list does not name (another loopback address) is refused.
code=$(curl -s -o /dev/null -w '%{http_code}' --interface 127.0.0.2 "$url/cgi-bin/status")
[ "$code" = 403 ] || fail "a client at 127.0.0.2 got status $code, not 403"

[ "$failures" -eq 0 ]
