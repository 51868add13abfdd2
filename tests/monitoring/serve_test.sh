#!/usr/bin/env bash
# The board's metrics server as it runs there: BusyBox httpd with the project's httpd.conf and
# CGI script. Checks the whole response to a scrape (status, headers, the document, its age),
# that promtool finds the served document valid, a board without a document yet, HEAD and the
# methods refused, requests that
# try to name another file, and a client that the allow-list turns away. The document is what COMMAND prints (a pass of the metrics build).
# Usage: serve_test.sh DEPLOY_DIR COMMAND...
set -euo pipefail
# shellcheck source=tests/support/start_httpd.sh
. "$(dirname "$0")/../support/start_httpd.sh"
export LC_ALL=C
deploy=$(realpath "$1")
shift

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The whole response, headers and body, to a request from 127.0.0.1.
fetch() {
  curl -s -i "$@"
}
# The whole response to the request line LINE, as the server sent it (curl reads no body after
# a HEAD).
raw_request() {
  local port=${url##*:}
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf '%s\r\n\r\n' "$1" >&3
  cat <&3
  exec 3<&-
}
# Whether the response gives the document an age within [LOW, HIGH] seconds.
age_within() {
  local response=$1 low=$2 high=$3 age
  age=$(sed -n 's/^sensorpoll_document_age_seconds \(-\{0,1\}[0-9]*\)$/\1/p' <<<"$response")
  [ -n "$age" ] && [ "$age" -ge "$low" ] && [ "$age" -le "$high" ]
}
expect_same() {
  local what=$1 expected=$2 actual=$3
  [ "$expected" = "$actual" ] && return 0
  fail "$what"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
}

main() {
  document=$work/printed.prom
  "$@" >"$document"
  start_httpd "$deploy" SENSORPOLL_DOCUMENT="$work/sensorpoll.prom"
  local header age_lines response expected path
  header=$(printf 'HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n\r')
  age_lines=$'# HELP sensorpoll_document_age_seconds Seconds since the document was written, by the board\'s clock.\n# TYPE sensorpoll_document_age_seconds gauge\nsensorpoll_document_age_seconds AGE'

  # No document yet: the board answers, with no samples.
  response=$(fetch "$url/cgi-bin/metrics")
  expect_same "response without a document" "$header"$'\n# no document yet' "$response"

  # A document written 30 seconds ago (by the server's clock), as the runner leaves it.
  cp "$document" "$work/sensorpoll.prom"
  touch -d "@$(($(date +%s) - 30))" "$work/sensorpoll.prom"
  expected=$(printf '%s\n' "$header" && cat "$document" && printf '%s\n' "$age_lines")
  # A query, a path after the script's name or a header change nothing.
  for path in /cgi-bin/metrics '/cgi-bin/metrics?SENSORPOLL_DOCUMENT=/etc/passwd' \
    '/cgi-bin/metrics/etc/passwd'; do
    response=$(fetch -H 'SENSORPOLL_DOCUMENT: /etc/passwd' "$url$path")
    age_within "$response" 30 33 || fail "GET $path: no age of 30 to 33 s in the response"
    # shellcheck disable=SC2001  # a line of a multi-line text, anchored at its start
    expect_same "GET $path" "$expected" \
      "$(sed 's/^\(sensorpoll_document_age_seconds\) .*/\1 AGE/' <<<"$response")"
  done

  # What a scrape gets is one valid document, with the age's family added.
  local lint
  lint=$(fetch "$url/cgi-bin/metrics" | sed '1,/^\r$/d' | promtool check metrics 2>&1) ||
    fail "promtool check metrics on the served document: $lint"

  # HEAD: the headers of a scrape and no body. Any other method is refused (405), with the
  # methods that are served.
  response=$(raw_request "HEAD /cgi-bin/metrics HTTP/1.0")
  expect_same "HEAD" "$header" "$response"
  local method not_allowed
  not_allowed=$(printf 'HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nOnly GET and HEAD are served here.')
  local cgi
  for cgi in metrics status; do
    for method in PUT DELETE TRACE OPTIONS POST; do
      response=$(fetch -X "$method" --data-binary x "$url/cgi-bin/$cgi")
      expect_same "$method /cgi-bin/$cgi" "$not_allowed" "$response"
    done
  done
  # The status page's HEAD: its headers, no page.
  response=$(raw_request "HEAD /cgi-bin/status HTTP/1.0")
  [[ "$response" == *'Content-Type: text/html'* && "$response" != *'<html'* ]] ||
    fail "HEAD /cgi-bin/status: not the page's headers alone: $response"

  # The server itself turns away a path that leaves its folder.
  response=$(fetch --path-as-is "$url/cgi-bin/metrics/../../../../etc/passwd")
  [[ "$response" == 'HTTP/1.1 400 Bad Request'* ]] || fail "a path with .. was not refused"

  # A client that the allow-list does not name (another loopback address) is refused.
  response=$(curl -s -o /dev/null -w '%{http_code}' --interface 127.0.0.2 "$url/cgi-bin/metrics")
  [ "$response" = 403 ] || fail "a client at 127.0.0.2 got status $response, not 403"

  [ "$failures" -eq 0 ]
}

main "$@"
