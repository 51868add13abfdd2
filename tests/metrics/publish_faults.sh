#!/bin/sh
# The faults that the publishing of the metrics document must survive, run against the
# simulated controller inside its mount namespace: the document's folder is a tmpfs of its
# own here, and the CGI script of deploy/ scrapes it the whole time. Each scrape's answer goes
# to OUT/scrapes, followed by a line "=====", for the test to check; what else a fault case
# shows goes to files of OUT.
#   publish_faults.sh FAULT OUT SCRAPES CGI
# FAULT: full (the folder full after a first document), kill (passes killed with SIGKILL at
# points all through the pass), two (two runners on one path), respawn (the runner killed and
# started again while its pass goes on). The programs under test are $SENSORPOLL_METRICS and
# $CYCLERUN, run by $TEST_EMULATOR when it is set; $PUBLISH, when set, is the command line
# that publishes one document to $DOCUMENT in place of the program's own --output.
set -u
fault=$1 out=$2 scrapes=$3 cgi=$4
folder=$out/served
mkdir -p "$folder"
# A folder of one document and its temporary file; for the full case, so small that filling it
# leaves no room for a second document.
mount -t tmpfs -o size=16k,mode=0755 tmpfs "$folder" || exit 1
DOCUMENT=$folder/sensorpoll.prom
export DOCUMENT
metrics="${TEST_EMULATOR:+$TEST_EMULATOR }${SENSORPOLL_METRICS:?}"
cyclerun="${TEST_EMULATOR:+$TEST_EMULATOR }${CYCLERUN:?}"
publish=${PUBLISH:-$metrics --output $DOCUMENT}
stop=$out/stop

# The last document, whole, before any fault.
sh -c "$publish" || exit 1
cp "$DOCUMENT" "$out/first"

scrape() {
  n=0
  while [ "$n" -lt "$scrapes" ]; do
    SENSORPOLL_DOCUMENT=$DOCUMENT sh "$cgi"
    echo =====
    n=$((n + 1))
  done >"$out/scrapes"
  : >"$stop"
}

# Kill points through a pass of some 0.2 s (longer under an emulator), in seconds.
delays="0 0.02 0.05 0.08 0.1 0.12 0.15 0.18 0.2 0.25 0.3 0.4"

case $fault in
  full)
    cat /dev/zero >"$folder/fill" 2>/dev/null
    stat -c %Y "$DOCUMENT" >"$out/mtime.before"
    (
      pass=0
      until [ -e "$stop" ]; do
        pass=$((pass + 1))
        sh -c "$publish" 2>>"$out/errors"
        echo $? >>"$out/statuses"
      done
    ) &
    ;;
  kill)
    (
      until [ -e "$stop" ]; do
        for delay in $delays; do
          # A session of its own, so that the kill finds this pass and no other test's.
          setsid sh -c "$publish" 2>/dev/null &
          sleep "$delay"
          pkill -KILL -s $! -f "^$metrics"
          wait $!
        done
      done
    ) &
    ;;
  two)
    $cyclerun 0 "$publish" >/dev/null &
    first=$!
    $cyclerun 0 "$publish" >/dev/null &
    second=$!
    ;;
  respawn)
    (
      until [ -e "$stop" ]; do
        for delay in $delays; do
          $cyclerun 0 "$publish" >/dev/null &
          sleep "$delay"
          # The runner alone, as init would find it gone: its pass goes on.
          kill -KILL $! 2>/dev/null
          wait $! 2>/dev/null
        done
      done
    ) &
    ;;
  *)
    echo "unknown fault $fault" >&2
    exit 2
    ;;
esac
faults=$!

scrape
if [ "$fault" = two ]; then
  kill -KILL "$first" "$second"
fi
wait "$faults"
# The passes that outlived their runner end by themselves; then one more pass, after which no
# temporary file is left, whatever the faults left behind.
sleep 1
if [ "$fault" = full ]; then
  stat -c %Y "$DOCUMENT" >"$out/mtime.after"
  rm "$folder/fill"
fi
sh -c "$publish" || exit 1
ls -A "$folder" >"$out/listing"
