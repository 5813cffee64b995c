#!/bin/sh
# The real program under a Wayland compositor: weston's headless backend on
# a socket of its own, in a private runtime directory. orvanent must open
# the archive on its command line and paint the list (it reports the first
# paint and ends by itself under ORVANE_BENCH_FIRST_PAINT=1), and a plain
# start must still be running a few seconds later. Exit 77 (ctest's skip)
# only when weston is not installed.
#   wayland_start.sh ORVANENT ARCHIVE MEMBERS
set -u
program=$1
archive=$2
members=$3

if ! command -v weston >/dev/null 2>&1; then
  echo "weston is not installed: skipped"
  exit 77
fi
[ -x "$program" ] || { echo "no program $program"; exit 1; }
[ -f "$archive" ] || { echo "no archive $archive"; exit 1; }

scratch=$(mktemp -d)
runtime="$scratch/runtime"
mkdir -p "$runtime" "$scratch/config" "$scratch/home"
chmod 700 "$runtime"
socket="orvane-test-$$"
weston_pid=
program_pid=
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  echo "--- weston log"
  cat "$scratch/weston.log" 2>/dev/null
  exit 1
}

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
  >"$scratch/weston.log" 2>&1 &
weston_pid=$!

# The compositor is ready once its socket exists (polled, 20 s at most).
tries=0
until [ -S "$runtime/$socket" ]; do
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended before it listened"
  tries=$((tries + 1))
  [ $tries -le 200 ] || fail "weston did not listen on $socket"
  sleep 0.1
done

# Under the address sanitizer, leak checking stays with the offscreen window
# tests: the Wayland client and Qt's plugin for it keep objects to the end of
# the process (in a plugin unloaded by then, which no suppression can name).
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

# The program's own environment: only the compositor, settings of its own.
run_env() {
  env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" "$@"
}

# 1. Open, paint, report, end.
run_env ORVANE_BENCH_FIRST_PAINT=1 timeout 60 "$program" /NI "$archive" >"$scratch/paint.out" 2>"$scratch/paint.err"
status=$?
[ $status -eq 0 ] || { cat "$scratch/paint.err"; fail "orvanent ended with status $status (first-paint run)"; }
grep -q "^first paint .* ms, $members entries\$" "$scratch/paint.out" ||
  { cat "$scratch/paint.out" "$scratch/paint.err"; fail "no first paint of $members entries reported"; }

# 2. A plain start stays up.
run_env "$program" /NI "$archive" >"$scratch/run.out" 2>"$scratch/run.err" &
program_pid=$!
sleep 3
if ! kill -0 "$program_pid" 2>/dev/null; then
  wait "$program_pid"
  status=$?
  program_pid=
  cat "$scratch/run.err"
  fail "orvanent ended after start with status $status"
fi
kill "$program_pid"
wait "$program_pid" 2>/dev/null
program_pid=
echo "orvanent ran under Wayland: $(cat "$scratch/paint.out")"
exit 0
