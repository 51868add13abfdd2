# A Prometheus server of a script's own (Debian's prometheus package) on the loopback address,
# and free loopback ports; sourced after common.sh. The server's HTTP API is read with curl
# and jq.
#   free_port                  prints a loopback TCP port that nothing listens on
#   prometheus_start CONFIG DATA LOG [FLAG...]
#                              starts the server with the configuration file CONFIG (its
#                              scrapes, intervals and rule files), its data in the folder DATA,
#                              its output appended to LOG and the command-line flags FLAG...,
#                              in a process group of its own; waits until it is ready. Sets
#                              prometheus_url and prometheus_pid (the process's and its group's
#                              id). prometheus_stop ends it. With prometheus_port set, it
#                              listens on that port (a server started again where it was)
#   prometheus_stop            ends the server started here, if any (also from a trap)
#   prometheus_query EXPR      prints the result of an instant query of EXPR (the API's JSON);
#                              fails when the server does not answer or refuses the query
#   prometheus_value EXPR      prints the value of the one series that EXPR selects now;
#                              nothing when there is none, fails when there are several

prometheus_pid=
prometheus_url=

free_port() {
  local port _
  for _ in $(seq 50); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 30000))
    # Nothing answers a connection to it (bash's /dev/tcp), so nothing listens there.
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  fail "no free loopback port found"
}

prometheus_start() {
  local config=$1 data=$2 log=$3 port _
  shift 3
  need_command prometheus prometheus
  need_command curl curl
  need_command jq jq
  mkdir -p "$data"
  # Another program may take the port between the choice and the start: a few tries.
  for _ in 1 2 3; do
    port=${prometheus_port:-$(free_port)}
    (exec setsid prometheus --config.file="$config" --storage.tsdb.path="$data" \
      --web.listen-address="127.0.0.1:$port" "$@" </dev/null >>"$log" 2>&1) &
    prometheus_pid=$!
    prometheus_url=http://127.0.0.1:$port
    for _ in $(seq 100); do
      curl -sf -o /dev/null --max-time 2 "$prometheus_url/-/ready" && return 0
      kill -0 "$prometheus_pid" 2>/dev/null || break
      sleep 0.2
    done
    prometheus_stop
  done
  tail -n 20 "$log" >&2
  fail "Prometheus did not start (log: $log)"
}

prometheus_stop() {
  [ -n "$prometheus_pid" ] || return 0
  kill -TERM -- "-$prometheus_pid" 2>/dev/null || true
  # It writes out its data as it ends; a few seconds for that, then make sure.
  local _
  for _ in $(seq 20); do
    kill -0 "$prometheus_pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -KILL -- "-$prometheus_pid" 2>/dev/null || true
  wait "$prometheus_pid" 2>/dev/null || true
  prometheus_pid=
}

prometheus_query() {
  curl -sf --max-time 10 --data-urlencode "query=$1" "$prometheus_url/api/v1/query"
}

prometheus_value() {
  local values
  values=$(prometheus_query "$1" | jq -r '.data.result[].value[1]') || fail "query failed: $1"
  [ "$(wc -l <<<"$values")" -eq 1 ] ||
    fail "more than one series for $1: $(tr '\n' ' ' <<<"$values")"
  [ -z "$values" ] || echo "$values"
}
