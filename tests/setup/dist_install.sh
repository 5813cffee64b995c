#!/bin/sh
# Setup from a real distribution folder, as a user runs it: `make dist`'s
# script builds the folder from this build, the real setup runs under Xvfb,
# the user types the target into "Install to:" and presses Enter. Then every
# file is installed under its real name and size (the SZDD ones expanded),
# setup has started the installed program, and that program, run again from
# the installed folder, opens a fixture archive. Exit 77 (ctest's skip) only
# without Xvfb or xdotool.
#   dist_install.sh BUILD_DIR FIXTURE_ZIP
set -u
build=$1
fixture=$2
for tool in Xvfb xdotool mscompress; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
xvfb_pid=
setup_pid=
finish() {
  [ -n "$setup_pid" ] && kill "$setup_pid" 2>/dev/null
  pkill -f "$scratch/target/orvanent" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$src/scripts/make-dist.sh" "$build" "$scratch/dist" >"$scratch/dist.log" 2>&1 || { cat "$scratch/dist.log"; fail "make-dist"; }

exec 4>"$scratch/display"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
until [ -s "$scratch/display" ]; do
  tries=$((tries + 1)); [ $tries -le 100 ] || fail "Xvfb did not start"; sleep 0.1
done
DISPLAY=":$(cat "$scratch/display")"
export DISPLAY
mkdir -p "$scratch/home/.config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
# The sanitizer build's leak report would only describe the started program.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

"$scratch/dist/setup" >"$scratch/setup.out" 2>&1 &
setup_pid=$!
# The Welcome dialog: its window, focused; the edit holds the default and
# has the focus, so select all and type over it.
tries=0
while :; do
  w=$(xdotool search --all --pid $setup_pid --onlyvisible --name 'Orvane Setup' 2>/dev/null | head -n 1)
  [ -n "$w" ] && break
  kill -0 $setup_pid 2>/dev/null || { cat "$scratch/setup.out"; fail "setup ended before its Welcome dialog"; }
  tries=$((tries + 1)); [ $tries -le 200 ] || fail "no Welcome dialog"; sleep 0.1
done
xdotool windowfocus --sync "$w"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$scratch/target"
xdotool key Return
# Copying takes a while in a sanitizer build on a loaded machine; a message
# box setup is waiting on is named in its output (setup writes each message
# to standard error too).
tries=0
while kill -0 $setup_pid 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -gt 1800 ]; then
    cat "$scratch/setup.out"
    xdotool search --all --pid $setup_pid --name . getwindowname %@ 2>/dev/null
    fail "setup did not finish"
  fi
  sleep 0.1
done
wait $setup_pid
status=$?
setup_pid=
[ $status -eq 0 ] || { cat "$scratch/setup.out"; fail "setup ended with $status"; }

# Every row installed under its name, the compressed ones at their real size.
"$build/src/setup/orvane-dist-table" | while IFS="$(printf '\t')" read -r disk installed; do
  [ -f "$scratch/target/$installed" ] || { echo "FAIL: not installed: $installed"; exit 1; }
  [ "$disk" = "$installed" ] && continue
  case $installed in
    help/*) cmp -s "$src/$installed" "$scratch/target/$installed" || { echo "FAIL: $installed differs"; exit 1; } ;;
    *) file "$scratch/target/$installed" | grep -q ELF || { echo "FAIL: $installed is not a program"; exit 1; } ;;
  esac
  [ "$(find "$scratch/target/$installed" -newer "$scratch/dist/setup")" = "" ] || { echo "FAIL: $installed lost its stamp"; exit 1; }
done || exit 1
[ -x "$scratch/target/orvanent" ] && [ -x "$scratch/target/qv" ] || fail "the programs lost their execute bits"

# Setup started the installed program (with /installs): it is running.
tries=0
until pgrep -f "$scratch/target/orvanent" >/dev/null; do
  tries=$((tries + 1)); [ $tries -le 50 ] || fail "setup did not start the installed program"; sleep 0.1
done
pkill -f "$scratch/target/orvanent"

members=$("$scratch/target/orvane-cli" list "$fixture" | wc -l)
env QT_QPA_PLATFORM=offscreen ORVANE_BENCH_FIRST_PAINT=1 timeout 60 "$scratch/target/orvanent" /NI "$fixture" \
  >"$scratch/paint.out" 2>&1 || { cat "$scratch/paint.out"; fail "the installed program did not run"; }
grep -q "^first paint .* ms, $members entries\$" "$scratch/paint.out" || { cat "$scratch/paint.out"; fail "no fixture opened"; }
echo "setup installed $(find "$scratch/target" -type f | wc -l) files; the installed program opened the fixture"
exit 0
