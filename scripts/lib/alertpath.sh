# The alert path of a script's own: a two-node Alertmanager cluster (Debian's
# prometheus-alertmanager) and a webhook receiver (webhook_receiver.py), on the loopback
# address only. Sourced after common.sh, prometheus.sh (free ports) and fleet.sh (processes in
# groups of their own, stopped by fleet_stop), with work set.
#   webhook_start LOG           starts the receiver, which logs each notification's alerts to
#                               LOG (see webhook_receiver.py); sets webhook_url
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

webhook_log=
webhook_url=

webhook_start() {
  local _ port
  webhook_log=$1
  : >"$webhook_log"
  for _ in 1 2 3; do
    port=$(free_port)
    in_own_group python3 "$source_dir/scripts/lib/webhook_receiver.py" "$port" "$webhook_log" \
      >/dev/null 2>>"$work/webhook.err"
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

alertmanager_targets=()
alertmanager_groups=()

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
