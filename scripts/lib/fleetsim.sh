# A large simulated fleet from one process (fleetsim, of a host build's sim/fleetsim), for
# scripts/fleet-load and scripts/stage-shards. Sourced after common.sh and fleet.sh (processes
# in groups of their own, stopped by fleet_stop), with source_dir, build_dir and work set.
#   fleetsim_documents KIND...  writes each KIND's document into $work/documents/KIND.prom:
#                               what the host build's sensorpoll-metrics writes against the
#                               simulated controller (sensorsim) with that kind's reply. The
#                               kinds: room-0 to room-7 (the example's reply at 18 to 32 C),
#                               flooded, hot, humid, lost-device, splitters (tests/monitoring's
#                               replies) and silent (a controller that never answers: its pass
#                               ends with the watchdog, 25 s)
#   fleetsim_mix BOARDS         prints the fleetsim arguments of a fleet of BOARDS boards: one
#                               in a hundred (at least one) of each fault kind, the rest rooms
#   fleetsim_start TARGETS ARG...
#                               starts fleetsim with ARG... (KIND:COUNT:DOCUMENT), writing the
#                               boards' file_sd list to TARGETS; waits until it is written
#   fleetsim_kinds              every kind; fleetsim_fault_kinds: those besides the rooms

fleetsim_fault_kinds="flooded hot humid lost-device splitters silent"
fleetsim_kinds="room-0 room-1 room-2 room-3 room-4 room-5 room-6 room-7 $fleetsim_fault_kinds"

fleetsim_reply() {
  local kind=$1 t reading
  case $kind in
    room-[0-7])
      # The example's reply with its temperature at 18 + 2 N degrees and N/16 more.
      t=${kind#room-}
      reading=$(((18 + 2 * t) * 16 + t))
      printf '01 02 "TH" 00\n%02x %02x 4b 46 7f ff 0f 10 56\n00 02\n02 01 "S" 02\n01 01 "F" 00\n00 02\n02 00\n' \
        $((reading & 255)) $((reading >> 8))
      ;;
    *) cat "$source_dir/tests/monitoring/replies/$kind.reply" ;;
  esac
}

fleetsim_documents() {
  local kind dir=$work/documents pids=() pid problems=0
  mkdir -p "$dir"
  for kind in "$@"; do
    fleetsim_reply "$kind" >"$dir/$kind.reply" || fail "no reply of the kind $kind"
    # Each pass in the background: the silent controller's takes the watchdog's 25 s.
    "$build_dir/sim/sensorsim" "$dir/$kind.reply" -- "$build_dir/sensor/sensorpoll-metrics" \
      >"$dir/$kind.prom" 2>"$dir/$kind.err" &
    pids+=("$!")
  done
  for pid in "${pids[@]}"; do
    # The reader's own exit status tells how the pass went; a document comes in every case.
    wait "$pid" || true
  done
  for kind in "$@"; do
    if ! grep -q '^sensorpoll_pass_' "$dir/$kind.prom"; then
      say "no document for the kind $kind ($dir/$kind.err)"
      problems=$((problems + 1))
    fi
  done
  [ $problems -eq 0 ] || fail "$problems documents not written"
}

fleetsim_mix() {
  local boards=$1 each kind rest room
  each=$(((boards + 99) / 100))
  rest=$boards
  for kind in $fleetsim_fault_kinds; do
    echo "$kind:$each:$work/documents/$kind.prom"
    rest=$((rest - each))
  done
  [ "$rest" -ge 0 ] || fail "$boards boards are too few for the mix"
  for room in 0 1 2 3 4 5 6 7; do
    echo "room-$room:$(((rest + 7 - room) / 8)):$work/documents/room-$room.prom"
  done
}

fleetsim_start() {
  local targets=$1 _
  shift
  need_file "$build_dir/sim/fleetsim/fleetsim" "sensorpoll (its host build)"
  rm -f "$targets"
  in_own_group "$build_dir/sim/fleetsim/fleetsim" --targets "$targets" "$@" \
    >/dev/null 2>>"$work/fleetsim.log"
  fleetsim_group=$last_group
  for _ in $(seq 300); do
    [ -e "$targets" ] && return 0
    kill -0 "$fleetsim_group" 2>/dev/null || break
    sleep 0.2
  done
  cat "$work/fleetsim.log" >&2
  fail "the simulated fleet did not start ($work/fleetsim.log)"
}
