# Simulated boards and the Prometheus server that scrapes them, for scripts/stage-fleet and
# scripts/fleet-scale. Sourced after common.sh and prometheus.sh (the server and the ports),
# with these set:
#   source_dir  the top of the source tree; build_dir a host build (sensorsim, cyclerun,
#               sensorpoll-metrics); work  a fresh folder of the run
# Each board is made of the pieces of a real one: its own simulated controller at the reader's
# device path in a private mount namespace (sensorsim), cyclerun running sensorpoll-metrics
# --output as deploy/busybox-metrics.inittab does, and BusyBox httpd serving
# deploy/'s CGI script on a loopback port of its own. Everything listens on 127.0.0.1 only.
#   board_start NAME PERIOD SENSORSIM_ARGS...  starts board NAME (its runner and its server)
#   board_stop_runner NAME                     stops its runner (the server goes on)
#   board_start_runner NAME PERIOD ARGS...     starts its runner again, with another reply
#   board_stop_server NAME                     stops its server: the board cannot be scraped
#   board_start_server_again NAME              starts its server again, on its own port
#   board_set_reply NAME SCRIPT                for a board whose simulated controller runs
#                                              with --reload DIR/reply (DIR: board_dir NAME),
#                                              the reply from the next request on: SCRIPT's
#   board_dir NAME                             its folder
#   board_port NAME                            its server's port
#   board_passes NAME                          how many passes its runners have started
#   fleet_stop                                 stops everything started, by process id,
#                                              and the Prometheus server (prometheus_stop)
# Every process is started in a process group of its own and stopped by that group's id. With
# groups_file set, each group's id is also added to that file: the groups of a part of the run
# in a subshell of its own, for the run's trap to stop.

started_groups=()

# Runs CMD... in the background in a new process group, whose id (the process's) it leaves in
# last_group; with into_cgroup set, in that control group, which its children then share. The
# function's own output and error are the command's.
in_own_group() {
  local cgroup=${into_cgroup:-}
  (
    [ -z "$cgroup" ] || echo "$BASHPID" >"$cgroup/cgroup.procs"
    exec setsid "$@" </dev/null
  ) &
  last_group=$!
  started_groups+=("$last_group")
  [ -z "${groups_file:-}" ] || echo "$last_group" >>"$groups_file"
}

stop_group() {
  kill -TERM -- "-$1" 2>/dev/null || true
}

fleet_stop() {
  local group file
  prometheus_stop
  # A server or runner started again in a subshell (a scenario run in the background) is known
  # only by its board's files.
  for file in "$work"/boards/*/server.group "$work"/boards/*/runner.group; do
    [ -e "$file" ] && started_groups+=("$(<"$file")")
  done
  for group in "${started_groups[@]}"; do stop_group "$group"; done
  # A pass that the signal caught ends within the reader's watchdog; give the groups a moment,
  # then make sure.
  for _ in $(seq 20); do
    for group in "${started_groups[@]}"; do
      kill -0 -- "-$group" 2>/dev/null && break
      group=
    done
    [ -z "${group:-}" ] && break
    sleep 0.25
  done
  for group in "${started_groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
  started_groups=()
}

# The runner: cyclerun makes one pass every PERIOD seconds against the board's own simulated
# controller and publishes each document whole, as on the board.
board_start_runner() {
  local name=$1 period=$2 dir=$work/boards/$1
  shift 2
  local document=$dir/sensorpoll.prom
  in_own_group "$build_dir/sim/sensorsim" "$@" -- "$build_dir/runner/cyclerun" "$period" \
    "$build_dir/sensor/sensorpoll-metrics --output $document" \
    >>"$dir/runner.out" 2>>"$dir/runner.err"
  echo "$last_group" >"$dir/runner.group"
}

board_stop_runner() {
  stop_group "$(<"$work/boards/$1/runner.group")"
}

board_passes() {
  grep -c '^executing program' "$work/boards/$1/runner.out" || true
}

board_port() {
  cat "$work/boards/$1/port"
}

# The server: BusyBox httpd on a free loopback port (or PORT), with the project's CGI script
# and httpd.conf (which allows 127.0.0.1); the document is the board's own file.
board_start_server() {
  local dir=$1 port=${2:-}
  [ -n "$port" ] || port=$(free_port)
  SENSORPOLL_DOCUMENT=$dir/sensorpoll.prom in_own_group busybox httpd -f -p "127.0.0.1:$port" \
    -h "$source_dir/deploy/www" -c "$source_dir/deploy/httpd.conf" >/dev/null 2>>"$dir/server.err"
  echo "$last_group" >"$dir/server.group"
  echo "$port" >"$dir/port"
}

board_stop_server() {
  stop_group "$(<"$work/boards/$1/server.group")"
}

board_start_server_again() {
  local dir=$work/boards/$1
  board_start_server "$dir" "$(<"$dir/port")"
}

board_dir() {
  echo "$work/boards/$1"
}

# The new script replaces the old one whole (a rename), then the controller reads it again.
board_set_reply() {
  local dir=$work/boards/$1
  cp "$2" "$dir/reply.new"
  mv "$dir/reply.new" "$dir/reply"
  kill -HUP "$(<"$dir/runner.group")"
}

board_start() {
  local name=$1 period=$2 dir=$work/boards/$1
  shift 2
  mkdir -p "$dir"
  board_start_server "$dir"
  board_start_runner "$name" "$period" "$@"
}

# Waits until every board's server answers, starting again on another port each one that
# could not take its own (a few tries), within TIMEOUT seconds.
boards_answering() {
  local timeout=$1 name dir waiting deadline=$((SECONDS + $1))
  while :; do
    waiting=0
    for dir in "$work"/boards/*; do
      [ -e "$dir/answering" ] && continue
      if curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$(<"$dir/port")/cgi-bin/metrics"; then
        : >"$dir/answering"
      elif ! kill -0 "$(<"$dir/server.group")" 2>/dev/null; then
        # The port was taken: another one.
        board_start_server "$dir"
        waiting=1
      else
        waiting=1
      fi
    done
    [ $waiting = 0 ] && return 0
    [ $SECONDS -lt $deadline ] || fail "boards whose server does not answer within ${timeout} s"
    sleep 0.2
  done
}
