# The alert path of a script's own: a two-node Alertmanager cluster (Debian's
# prometheus-alertmanager) and a webhook receiver (webhook_receiver.py), on the loopback
# address only. Sourced after common.sh, prometheus.sh (free ports) and fleet.sh (processes in
# groups of their own, stopped by fleet_stop), with work and source_dir set.
#   webhook_start LOG [mail]    starts the receiver, which logs each notification's alerts to
#                               LOG (see webhook_receiver.py); sets webhook_url. With "mail",
#                               also its mail sink, whose port it sets in webhook_smtp_port
#   alertmanager_config OUT     writes monitoring/alertmanager.yml's routes and inhibitions to
#                               OUT with its receivers as the webhook receiver's paths (each
#                               receiver's name), each sending resolutions as the shipped one
#   watcher_start NAME=PORT...  starts Monit with monitoring/alert-path.monitrc, its checks of
#                               each NAME (prometheus-1, ...) on 127.0.0.1:PORT, its mail to
#                               the receiver's mail sink
#   alertmanager_cluster_start CONFIG
#                               starts two Alertmanagers with CONFIG, each a peer of the other
#                               (--cluster.peer); waits until both are ready and see each
#                               other. Sets alertmanager_targets ("HOST:PORT", "HOST:PORT" for
#                               prometheus.yml) and alertmanager_groups (their process groups)
#   await_notification SINCE TIMEOUT RECEIVER STATUS ALERTNAME BOARD
#                               waits (at most TIMEOUT seconds) for the first notification
#                               after the Unix time SINCE that RECEIVER got with the alert
#                               ALERTNAME of BOARD in STATUS, and prints its time; fails on
#                               the timeout
#   notifications RECEIVER STATUS ALERTNAME BOARD
#                               how many such notifications came in all
#   write_replica_config REPLICA BOARD...
#                               writes work/prometheus-REPLICA.yml, a Prometheus server of the
#                               pair as monitoring/prometheus.yml has it, scraping the boards
#                               BOARD... (fleet.sh's) every 15 s; with replica_settings set,
#                               that settings file in place of monitoring/settings.rules.yml;
#                               with prometheus_targets ("HOST:PORT" of both servers), also
#                               the job prometheus; the job alertmanager always
#   now                         the Unix time, to the nanosecond
#   since A B                   the seconds from the Unix time B to the Unix time A
#   spread                      min / median / max of the numbers on standard input

webhook_log=
webhook_url=
webhook_smtp_port=

webhook_start() {
  local _ port smtp=()
  webhook_log=$1
  : >"$webhook_log"
  for _ in 1 2 3; do
    port=$(free_port)
    if [ "${2:-}" = mail ]; then
      webhook_smtp_port=$(free_port)
      smtp=("$webhook_smtp_port")
    fi
    in_own_group python3 "$source_dir/scripts/lib/webhook_receiver.py" "$port" "$webhook_log" \
      "${smtp[@]}" >/dev/null 2>>"$work/webhook.err"
    for _ in $(seq 50); do
      if curl -s -o /dev/null --max-time 2 -d '{"alerts": []}' "http://127.0.0.1:$port/ready"; then
        webhook_url=http://127.0.0.1:$port
        # The probe above was a notification too: the log starts after it.
        : >"$webhook_log"
        return 0
      fi
      kill -0 "$last_group" 2>/dev/null || break
      sleep 0.1
    done
    stop_group "$last_group"
  done
  fail "the webhook receiver did not start ($work/webhook.err)"
}

alertmanager_config() {
  sed '/^receivers:/,$d' "$source_dir/monitoring/alertmanager.yml" >"$1"
  echo "receivers:" >>"$1"
  awk -v url="$webhook_url" '
    /^receivers:/ { on = 1; next }
    on && $1 == "-" && $2 == "name:" { name = $3 }
    on && $1 == "send_resolved:" && name != "" {
      printf "  - name: %s\n    webhook_configs:\n      - url: \"%s/%s\"\n        send_resolved: %s\n",
        name, url, name, $2
      name = ""
    }' "$source_dir/monitoring/alertmanager.yml" >>"$1"
  amtool check-config "$1" >/dev/null || fail "the Alertmanager configuration $1"
}

watcher_start() {
  local dir=$work/monit entry
  need_command monit monit
  mkdir -p "$dir"
  echo "set mailserver 127.0.0.1 port $webhook_smtp_port" >"$dir/mailserver"
  {
    printf 'set idfile %s/id\nset statefile %s/state\nset pidfile %s/pid\n' "$dir" "$dir" "$dir"
    # Each check's server and port, for the names given.
    awk -v ports="$*" '
      BEGIN { n = split(ports, p, " "); for (i = 1; i <= n; i++) { split(p[i], kv, "="); port[kv[1]] = kv[2] } }
      $1 == "check" && $2 == "host" { name = $3; sub(/with address .*/, "with address 127.0.0.1") }
      $1 == "if" && name in port { sub(/port [0-9]+/, "port " port[name]) }
      { print }' "$source_dir/monitoring/alert-path.monitrc" |
      sed "s|^include /etc/monit/sensorpoll-mailserver\$|include $dir/mailserver|"
  } >"$dir/monitrc"
  chmod 600 "$dir/monitrc"
  for entry in "$@"; do
    grep -q "^check host ${entry%%=*} " "$dir/monitrc" || fail "the watcher checks no ${entry%%=*}"
  done
  monit -t -c "$dir/monitrc" >/dev/null || fail "the watcher's configuration ($dir/monitrc)"
  in_own_group monit -I -c "$dir/monitrc" >>"$dir/monit.log" 2>&1
}

alertmanager_targets=()
alertmanager_groups=()
prometheus_targets=()

alertmanager_cluster_start() {
  local config=$1 web=() cluster=() node other _ ready
  need_command prometheus-alertmanager prometheus-alertmanager
  for node in 0 1; do
    web[node]=$(free_port)
    cluster[node]=$(free_port)
  done
  for node in 0 1; do
    other=$((1 - node))
    mkdir -p "$work/alertmanager-$node"
    in_own_group prometheus-alertmanager --config.file="$config" --storage.path="$work/alertmanager-$node" \
      --web.listen-address="127.0.0.1:${web[node]}" \
      --cluster.listen-address="127.0.0.1:${cluster[node]}" \
      --cluster.advertise-address="127.0.0.1:${cluster[node]}" \
      --cluster.peer="127.0.0.1:${cluster[other]}" --log.level=warn \
      >>"$work/alertmanager-$node.log" 2>&1
    alertmanager_groups[node]=$last_group
    alertmanager_targets[node]=127.0.0.1:${web[node]}
  done
  for _ in $(seq 150); do
    ready=0
    for node in 0 1; do
      # Ready, and a cluster of two as this node sees it.
      [ "$(curl -sf --max-time 2 "http://${alertmanager_targets[node]}/api/v2/status" |
        jq '.cluster.peers | length' 2>/dev/null)" = 2 ] && ready=$((ready + 1))
    done
    [ $ready = 2 ] && return 0
    sleep 0.2
  done
  tail -n 20 "$work"/alertmanager-*.log >&2
  fail "the Alertmanager cluster did not form (logs: $work/alertmanager-*.log)"
}

# The notifications of the log that match, after SINCE: their times, in order.
matching_notifications() {
  local since=$1 receiver=$2 status=$3 alert=$4 board=$5
  awk -v since="$since" -v r="$receiver" -v s="$status" -v a="$alert" -v b="$board" \
    '$1 > since && $3 == r && $4 == s && $5 == a && $6 == b { print $1 }' "$webhook_log"
}

await_notification() {
  local since=$1 timeout=$2 found deadline=$((SECONDS + $2))
  shift 2
  while :; do
    found=$(matching_notifications "$since" "$@" | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

notifications() {
  matching_notifications 0 "$@" | wc -l
}

# Replica REPLICA's configuration, as monitoring/prometheus.yml has it: every 15 s, its own
# external label, dropped from the alerts, sent to both Alertmanagers, the shipped rule files;
# it scrapes the boards BOARD....
write_replica_config() {
  local replica=$1 name
  shift
  {
    printf 'global:\n  scrape_interval: 15s\n  evaluation_interval: 15s\n'
    printf '  external_labels: {replica: %s}\n' "$replica"
    printf 'alerting:\n  alert_relabel_configs:\n    - {action: labeldrop, regex: replica}\n'
    printf '  alertmanagers:\n    - static_configs:\n        - targets: ["%s", "%s"]\n' \
      "${alertmanager_targets[0]}" "${alertmanager_targets[1]}"
    # The shipped rule files, all of them.
    echo 'rule_files:'
    awk -v dir="$source_dir/monitoring" -v settings="${replica_settings:-}" '
      /^rule_files:/ { on = 1; next } /^[^ #]/ { on = 0 }
      on && $1 == "-" { print "  - " ($2 == "settings.rules.yml" && settings != "" ? settings : dir "/" $2) }' \
      "$source_dir/monitoring/prometheus.yml"
    printf 'scrape_configs:\n  - job_name: sensorpoll\n    metrics_path: /cgi-bin/metrics\n'
    printf '    scrape_timeout: 5s\n    static_configs:\n'
    for name in "$@"; do
      printf '      - targets: ["127.0.0.1:%s"]\n        labels: {board: "%s"}\n' \
        "$(board_port "$name")" "$name"
    done
    # The alert path watching itself, as the shipped file's jobs do: both servers (when their
    # addresses are known beforehand, in prometheus_targets) and both Alertmanagers.
    for name in prometheus alertmanager; do
      grep -q "^  - job_name: $name\$" "$source_dir/monitoring/prometheus.yml" ||
        fail "monitoring/prometheus.yml scrapes no job $name"
    done
    if [ ${#prometheus_targets[@]} -gt 0 ]; then
      printf '  - job_name: prometheus\n    static_configs:\n        - targets: ["%s", "%s"]\n' \
        "${prometheus_targets[@]}"
    fi
    printf '  - job_name: alertmanager\n    static_configs:\n        - targets: ["%s", "%s"]\n' \
      "${alertmanager_targets[@]}"
  } >"$work/prometheus-$replica.yml"
  promtool check config "$work/prometheus-$replica.yml" >/dev/null ||
    fail "the configuration of replica $replica"
}

now() { date +%s.%N; }

# Seconds from the Unix time B to the Unix time A.
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }

# min / median / max of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f / %.1f / %.1f", v[1], m, v[NR] }'
}
