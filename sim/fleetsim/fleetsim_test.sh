#!/usr/bin/env bash
# fleetsim as a client sees it: its bad command lines (the exit status and the one line), the
# boards' list, the whole response to a scrape (BusyBox httpd's status line, the CGI script's
# header, the document with the pass time and age filled in), other paths, a request that
# never ends, a document changed on SIGHUP (and one gone, which keeps the last), the summary
# on SIGTERM.
# Usage: fleetsim_test.sh FLEETSIM CURL SENSORSIM REPLY METRICS (the document: what METRICS,
# sensorpoll-metrics, writes against SENSORSIM with the reply REPLY)
set -euo pipefail
export LC_ALL=C
fleetsim=$1 curl=$2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_same() {
  [ "$2" = "$3" ] && return 0
  fail "$1"
  diff <(echo "$2") <(echo "$3") >&2 || true
}

work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
document=$work/document.prom
"$3" "$4" -- "$5" >"$document"

# Bad command lines: status 2 (1 for a file that cannot be read), one line naming the fault.
usage_cases=(
  "2|no boards|--targets $work/t.json"
  "2|no boards|--targets $work/t.json healthy:0:$document"
  "2|no --targets FILE|healthy:1:$document"
  "2|unknown option --bogus|--bogus 1 --targets $work/t.json healthy:1:$document"
  "2|not KIND:COUNT:DOCUMENT|--targets $work/t.json healthy:3"
  "2|not KIND:COUNT:DOCUMENT|--targets $work/t.json Healthy:3:$document"
  "2|not KIND:COUNT:DOCUMENT|--targets $work/t.json healthy:many:$document"
  "2|--first: not a loopback address|--first 10.0.0.1 --targets $work/t.json healthy:1:$document"
  "2|--period: not 1 to 3600 seconds|--period 0 --targets $work/t.json healthy:1:$document"
  "2|past 127.255.255.255|--first 127.255.255.255 --targets $work/t.json healthy:2:$document"
  "1|cannot read $work/none|--targets $work/t.json healthy:1:$work/none"
)
for entry in "${usage_cases[@]}"; do
  IFS='|' read -r status text args <<<"$entry"
  # shellcheck disable=SC2086 # the arguments are words
  got=$("$fleetsim" $args 2>&1 >/dev/null) && code=0 || code=$?
  [ "$code" = "$status" ] || fail "fleetsim $args: exit $code, not $status"
  [[ $got == "fleetsim: "*"$text"* ]] || fail "fleetsim $args: '$got' does not say '$text'"
  [ -e "$work/t.json" ] && fail "fleetsim $args wrote the targets"
done

cp "$document" "$work/healthy.prom"
printf 'sensorpoll_flood_raw{path="2.1"} 896\n' >"$work/wet.prom"
"$fleetsim" --period 15 --first 127.16.200.1 --targets "$work/t.json" \
  "healthy:2:$work/healthy.prom" "wet:1:$work/wet.prom" 2>"$work/err" &
server=$!
for _ in $(seq 100); do [ -e "$work/t.json" ] && break; sleep 0.05; done
port=$(sed -n 's/.*127\.16\.200\.1:\([0-9]*\).*/\1/p' "$work/t.json")
expect_same "the boards' list" "[
  {\"targets\": [\"127.16.200.1:$port\"], \"labels\": {\"board\": \"healthy-1\"}},
  {\"targets\": [\"127.16.200.2:$port\"], \"labels\": {\"board\": \"healthy-2\"}},
  {\"targets\": [\"127.16.200.3:$port\"], \"labels\": {\"board\": \"wet-1\"}}
]" "$(cat "$work/t.json")"

# The response, its variable parts taken out and checked apart.
scrape() { "$curl" -s -i --max-time 5 "http://127.16.200.$1:$port${2:-/cgi-bin/metrics}"; }
response=$(scrape 2)
now=$(date +%s)
pass=$(sed -n 's/^sensorpoll_pass_timestamp_seconds \([0-9]*\)\.[0-9]\{6\}$/\1/p' <<<"$response")
age=$(sed -n 's/^sensorpoll_document_age_seconds \([0-9]*\)$/\1/p' <<<"$response")
if [ -z "$pass" ] || [ $((now - pass)) -lt 0 ] || [ $((now - pass)) -gt 16 ]; then
  fail "the pass time '$pass' is not within the period before $now"
fi
[ -n "$age" ] && [ "$age" -ge 0 ] && [ "$age" -le 16 ] || fail "the age '$age' is not 0 to 16"
expected=$(printf 'HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n\r\n'
  sed 's/^\(sensorpoll_pass_timestamp_seconds\) .*/\1 T/' "$document"
  echo "# HELP sensorpoll_document_age_seconds Seconds since the document was written, by the board's clock."
  echo "# TYPE sensorpoll_document_age_seconds gauge"
  echo "sensorpoll_document_age_seconds A")
expect_same "the response to a scrape" "$expected" "$(sed -e 's/^\(sensorpoll_pass_timestamp_seconds\) .*/\1 T/' \
  -e 's/^\(sensorpoll_document_age_seconds\) .*/\1 A/' <<<"$response")"
expect_same "the response for another path" "$(printf 'HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-type: text/html\r\n\r\n<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>\n<BODY><H1>404 Not Found</H1>\nThe requested URL was not found\n</BODY></HTML>')" \
  "$(scrape 1 /cgi-bin/other)"

# A request that never ends takes no board away: the others are served meanwhile.
exec 3<>/dev/tcp/127.16.200.1/"$port"
printf 'GET /cgi-bin/metrics HTTP/1.1\r\n' >&3
scrape 1 | grep -q '^sensorpoll_pass_completed 1$' || fail "no scrape beside an open request"
exec 3>&-

# SIGHUP: the documents read again; one gone keeps the last it had.
printf 'sensorpoll_flood_raw{path="2.1"} 512\n' >"$work/wet.prom"
rm "$work/healthy.prom"
kill -HUP "$server"
sleep 0.3
scrape 3 | grep -q '^sensorpoll_flood_raw{path="2.1"} 512$' || fail "the changed document not served"
scrape 1 | grep -q '^sensorpoll_pass_completed 1$' || fail "a document gone: the last one not kept"
grep -q "^fleetsim: cannot read $work/healthy.prom again: No such file or directory$" "$work/err" ||
  fail "no line for the document that cannot be read again"

kill -TERM "$server"
wait "$server" && code=0 || code=$?
server=
[ "$code" = 0 ] || fail "exit $code after SIGTERM"
expect_same "the summary" \
  "fleetsim: 3 boards, 5 requests served, 1 connections closed without a response" \
  "$(tail -n 1 "$work/err")"

[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "fleetsim: every case as expected"
