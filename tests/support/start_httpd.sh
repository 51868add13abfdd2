# Sourced by the tests that serve deploy/'s CGI scripts with BusyBox httpd on loopback.
#   start_httpd DEPLOY [NAME=VALUE...]
# starts `busybox httpd` in the foreground of a background job, with deploy/'s folder and
# settings and the environment given, on a free port of 127.0.0.1; sets server to its pid and
# url to its address, or ends the test with status 1. httpd cannot say which port it took, so a
# few are tried until one binds (it exits when it cannot).
start_httpd() {
  local deploy=$1 port
  shift
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM % 20000)))
    env "$@" busybox httpd -f -p "127.0.0.1:$port" -h "$deploy/www" -c "$deploy/httpd.conf" &
    server=$!
    for _ in $(seq 50); do
      curl -s -o /dev/null "http://127.0.0.1:$port/" && { url=http://127.0.0.1:$port; return 0; }
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
  done
  echo "cannot start busybox httpd on a loopback port" >&2
  exit 1
}
