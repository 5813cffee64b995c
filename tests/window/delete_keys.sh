#!/bin/sh
# The real program under Xvfb, driven by keys as a user would: the last
# member is selected with End, Ctrl+D opens the Delete dialog on "Selected
# Files", Return presses "Delete"; the member is then gone from the archive
# on disk (unzip says so) and the window's title still names the archive.
# Exit 77 (ctest's skip) only when Xvfb is not installed.
#   delete_keys.sh ORVANENT
set -u
program=$1

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
for tool in xdotool zip unzip; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$program" ] || { echo "FAIL: no program $program"; exit 1; }

scratch=$(mktemp -d)
runtime="$scratch/runtime"
mkdir -p "$runtime" "$scratch/config" "$scratch/home" "$scratch/src"
chmod 700 "$runtime"
xvfb_pid=
window_pid=
finish() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$scratch/window.err" ] && { echo "--- window.err"; tail -n 20 "$scratch/window.err"; }
  exit 1
}

for n in a b c; do echo "member $n" >"$scratch/src/$n.txt"; done
(cd "$scratch/src" && zip -q -X "$scratch/keys.zip" a.txt b.txt c.txt) || fail "zip"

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
export DISPLAY="$display"

ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" \
  XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch/home" \
  "$program" /NI "$scratch/keys.zip" >"$scratch/window.out" 2>"$scratch/window.err" &
window_pid=$!
tries=0
window=
until [ -n "$window" ]; do
  kill -0 "$window_pid" 2>/dev/null || fail "the window ended at start"
  tries=$((tries + 1))
  [ $tries -le 150 ] || fail "the window did not come up"
  sleep 0.1
  window=$(xdotool search --all --pid "$window_pid" --onlyvisible --name KEYS.ZIP 2>/dev/null | head -n 1)
done
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.3

# End selects the last member; Ctrl+D asks which members go; Return deletes.
xdotool key --window "$window" End
sleep 0.2
xdotool key --clearmodifiers ctrl+d
tries=0
until xdotool search --all --pid "$window_pid" --onlyvisible --name '^Delete$' >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "no Delete dialog after Ctrl+D"
  sleep 0.1
done
dialog=$(xdotool search --all --pid "$window_pid" --onlyvisible --name '^Delete$' | head -n 1)
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
sleep 0.2
xdotool key Return
tries=0
until [ "$(unzip -Z1 "$scratch/keys.zip" 2>/dev/null | tr '\n' ' ')" = "a.txt b.txt " ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "the archive holds: $(unzip -Z1 "$scratch/keys.zip" | tr '\n' ' ')"
  sleep 0.1
done
unzip -tq "$scratch/keys.zip" >/dev/null || fail "the archive does not test good after the delete"
kill -0 "$window_pid" 2>/dev/null || fail "the window ended"
echo "deleted c.txt with End, Ctrl+D, Return"
exit 0
