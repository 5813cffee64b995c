#!/bin/sh
# The real program under Xvfb with its hand-over socket flooded. A window
# runs with the usual soft limit of 1024 descriptors; a hostile client holds
# CONNECTIONS connections on its socket, each announcing a 1 MiB frame and
# sending part of it. Meanwhile the window must stay below LIMIT_KB of
# resident memory and grow by less than GROWTH_KB, its socket must stay in place, and a second orvanent must
# still hand its archive over (exit 0) and the window show it in its title,
# both while the flood is held and after it ends. Exit 77 (ctest's skip) only
# when Xvfb is not installed.
#   handover_flood.sh ORVANENT FLOODER ARCHIVE [CONNECTIONS] [BYTES] [LIMIT_KB] [GROWTH_KB]
set -u
program=$1
flooder=$2
archive=$3
connections=${4:-1100}
bytes=${5:-262144}
limit_kb=${6:-102400}
growth_kb=${7:-32768}

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
for tool in xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$program" ] || { echo "FAIL: no program $program"; exit 1; }
[ -x "$flooder" ] || { echo "FAIL: no flooder $flooder"; exit 1; }
[ -f "$archive" ] || { echo "FAIL: no archive $archive"; exit 1; }

scratch=$(mktemp -d)
runtime="$scratch/runtime"
mkdir -p "$runtime" "$scratch/config" "$scratch/home"
chmod 700 "$runtime"
xvfb_pid=
window_pid=
flood_pid=
finish() {
  [ -n "$flood_pid" ] && kill "$flood_pid" 2>/dev/null
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  for f in window.err second.err flood.out; do
    [ -s "$scratch/$f" ] && { echo "--- $f"; tail -n 20 "$scratch/$f"; }
  done
  exit 1
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
exec 4>"$scratch/display"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 4>&-
tries=0
until [ -s "$scratch/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended before it took a display"
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "Xvfb took no display"
  sleep 0.1
done
display=":$(cat "$scratch/display")"
export DISPLAY="$display"   # for xdotool

# Under the address sanitizer, leak checking stays with the offscreen tests,
# and its quarantine of freed blocks is kept small: it would otherwise hold
# every evicted connection's buffer, and the size measured here is the
# program's own.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:quarantine_size_mb=4"
export ASAN_OPTIONS

# The program's own environment: only this display, settings of its own.
run_env() {
  env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" \
    XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" "$@"
}

# The running window, with no archive and the default descriptor limit.
(ulimit -n 1024 && exec env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" \
  "$program" /NI) >"$scratch/window.out" 2>"$scratch/window.err" &
window_pid=$!
socket="$runtime/orvane/OrvaneWClass-$window_pid"
tries=0
until [ -S "$socket" ] && xdotool search --all --pid "$window_pid" --onlyvisible --name . >/dev/null 2>&1; do
  kill -0 "$window_pid" 2>/dev/null || fail "the window ended at start"
  tries=$((tries + 1))
  [ $tries -le 150 ] || fail "the window did not come up"
  sleep 0.1
done
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$window_pid/status"; }
peak_rss() { awk '/^VmHWM:/ { print $2 }' "/proc/$window_pid/status"; }
descriptors() { ls "/proc/$window_pid/fd" | wc -l; }
title() { xdotool getwindowname "$(xdotool search --all --pid "$window_pid" --onlyvisible --name . | head -n 1)"; }
base=$(rss)
echo "window up: $base kB resident, $(descriptors) descriptors, title \"$(title)\""

# Hands `archive` to the window as a second instance; waits for the title.
hand_over() {
  name=$1
  cp "$archive" "$scratch/$name"
  run_env timeout 20 "$program" "$scratch/$name" >"$scratch/second.out" 2>"$scratch/second.err"
  status=$?
  [ $status -eq 0 ] || fail "the second instance ($name) ended with status $status"
  want=$(echo "$name" | tr '[:lower:]' '[:upper:]')
  tries=0
  until title | grep -q -- "$want"; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || fail "the window shows \"$(title)\", not $want"
    sleep 0.1
  done
  [ "$(ls "$runtime/orvane" | grep -c '^OrvaneWClass-')" -eq 1 ] || fail "the second instance kept a window"
}

# The flood, held: the flooder's standard input is a pipe kept open here.
mkfifo "$scratch/hold"
"$flooder" "$socket" "$connections" "$bytes" <"$scratch/hold" >"$scratch/flood.out" 2>&1 &
flood_pid=$!
exec 5>"$scratch/hold"
tries=0
until grep -q '^held' "$scratch/flood.out"; do
  kill -0 "$flood_pid" 2>/dev/null || fail "the flooder ended"
  tries=$((tries + 1))
  [ $tries -le 300 ] || fail "the flooder did not finish connecting"
  sleep 0.1
done
# The window reads what it is sent; its resident size is sampled meanwhile,
# and the kernel's high-water mark catches any peak between the samples.
most=0
for i in 1 2 3 4 5 6 7 8 9 10; do
  now=$(rss)
  [ "$now" -gt "$most" ] && most=$now
  sleep 0.1
done
echo "flood: $(cat "$scratch/flood.out"), window $most kB resident at most, high-water mark $(peak_rss) kB," \
  "$(descriptors) descriptors"
kill -0 "$window_pid" 2>/dev/null || fail "the window ended under the flood"
[ -S "$socket" ] || fail "the socket disappeared under the flood"
[ "$most" -lt "$limit_kb" ] || fail "the window holds $most kB under the flood (limit $limit_kb)"
[ "$(peak_rss)" -lt "$limit_kb" ] || fail "the window reached $(peak_rss) kB under the flood (limit $limit_kb)"
[ $((most - base)) -lt "$growth_kb" ] || fail "the window grew by $((most - base)) kB under the flood (limit $growth_kb)"

hand_over during.zip
echo "handed over during the flood: \"$(title)\", $(rss) kB resident"

exec 5>&-
wait "$flood_pid"
flood_pid=
[ -S "$socket" ] || fail "the socket disappeared after the flood"
hand_over after.zip
echo "handed over after the flood: \"$(title)\", $(rss) kB resident"
exit 0
