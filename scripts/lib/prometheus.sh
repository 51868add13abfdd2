# A Prometheus server of a script's own, on the loopback address, with its data in a folder of
# the script's; sourced after common.sh. Debian's prometheus package (its own binary and
# promtool, which asks the server's HTTP API).
#   free_port                       prints a loopback TCP port that nothing listens on
#   prometheus_start DIR TARGET PATH  starts the server with its configuration, log and data in
#                                   DIR, scraping http://TARGET/PATH every second as the job
#                                   "sensorpoll"; waits until its API answers. Sets
#                                   prometheus_url. prometheus_stop ends it.
#   prometheus_stop                 ends the server started here, if any (also from a trap)
#   prometheus_value EXPR           prints the value of the one series that EXPR selects now;
#                                   nothing when there is none, fails when there are several

prometheus_pid=
prometheus_url=

free_port() {
  local port try
  for try in $(seq 50); do
    port=$((20000 + RANDOM % 30000))
    # Nothing answers a connection to it (bash's /dev/tcp), so nothing listens there.
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  fail "no free loopback port found"
}

prometheus_start() {
  local dir=$1 target=$2 path=$3 port try
  need_command prometheus prometheus
  need_command promtool prometheus
  mkdir -p "$dir/data"
  cat >"$dir/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: sensorpoll
    metrics_path: $path
    static_configs:
      - targets: ["$target"]
EOF
  # Another program may take the port between the choice and the start: a few tries.
  for try in 1 2 3; do
    port=$(free_port)
    prometheus --config.file="$dir/prometheus.yml" --storage.tsdb.path="$dir/data" \
      --web.listen-address="127.0.0.1:$port" >>"$dir/prometheus.log" 2>&1 &
    prometheus_pid=$!
    prometheus_url=http://127.0.0.1:$port
    local waited
    for waited in $(seq 100); do
      if promtool query instant "$prometheus_url" 'vector(1)' >/dev/null 2>&1; then
        return 0
      fi
      kill -0 "$prometheus_pid" 2>/dev/null || break
      sleep 0.2
    done
    prometheus_stop
  done
  tail -n 20 "$dir/prometheus.log" >&2
  fail "Prometheus did not start (log: $dir/prometheus.log)"
}

prometheus_stop() {
  [ -n "$prometheus_pid" ] || return 0
  kill "$prometheus_pid" 2>/dev/null || true
  wait "$prometheus_pid" 2>/dev/null || true
  prometheus_pid=
}

# promtool prints each series as: NAME{LABELS} => VALUE @[TIME]
prometheus_value() {
  local result
  result=$(promtool query instant "$prometheus_url" "$1") || fail "query failed: $1"
  [ -n "$result" ] || return 0
  [ "$(wc -l <<<"$result")" -eq 1 ] || fail "more than one series for $1: $result"
  sed -n 's/^.* => \([^ ]*\) @\[.*$/\1/p' <<<"$result"
}
