#!/bin/sh
# The real program under Xvfb, driven only by keys (xdotool): it opens a
# ZIP, Ctrl+E brings up Extract, a target directory is typed into "Extract
# To" and Enter extracts: every member must be in the target with its
# content (checked against the peer unzip). Then Ctrl+A, a file name typed
# into "Add Files", Enter: the archive must hold it (checked with unzip).
# Exit 77 (ctest's skip) only when Xvfb is not installed.
#   xvfb_add_extract.sh ORVANENT ARCHIVE
set -u
program=$1
archive=$2

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
for tool in xdotool unzip; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$program" ] || { echo "FAIL: no program $program"; exit 1; }
[ -f "$archive" ] || { echo "FAIL: no archive $archive"; exit 1; }

scratch=$(mktemp -d)
runtime="$scratch/runtime"
mkdir -p "$runtime" "$scratch/config" "$scratch/home"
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

cp "$archive" "$scratch/a.zip"
# /NI: the window without the first-run dialogs (a fresh settings folder is a first run).
env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" \
  XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" "$program" /NI "$scratch/a.zip" \
  >"$scratch/window.out" 2>"$scratch/window.err" &
window_pid=$!

# The visible window whose title holds `text`.
window_named() {
  for w in $(xdotool search --all --pid "$window_pid" --onlyvisible --name . 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null | grep -q -- "$1" && { echo "$w"; return 0; }
  done
  return 1
}
wait_window() {
  tries=0
  until w=$(window_named "$1"); do
    kill -0 "$window_pid" 2>/dev/null || fail "the program ended waiting for \"$1\""
    tries=$((tries + 1))
    [ $tries -le 150 ] || fail "no window \"$1\" came up"
    sleep 0.1
  done
  # No window manager here: the window takes the keyboard itself.
  xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
  sleep 0.3
  echo "$w"
}
main=$(wait_window "A.ZIP")

# Extract: Ctrl+E, the target typed over the selected "Extract To", Enter.
target="$scratch/target dir"
xdotool key --clearmodifiers ctrl+e
wait_window "Extract" >/dev/null
xdotool key ctrl+a
xdotool type --delay 2 "$target"
xdotool key Return
tries=0
members=$(unzip -Z1 "$scratch/a.zip" | grep -v '/$')
count=$(echo "$members" | wc -l)
until [ -d "$target" ] && [ "$(find "$target" -type f | wc -l)" -ge "$count" ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "the target holds $(find "$target" -type f 2>/dev/null | wc -l) of $count files"
  sleep 0.1
done
sleep 0.3
echo "$members" | while IFS= read -r m; do
  if [ -f "$target/$m" ]; then got="$target/$m"; else got="$target/$(basename "$m")"; fi
  [ -f "$got" ] || { echo "FAIL: $m is not in the target"; exit 1; }
  unzip -p "$scratch/a.zip" "$m" | cmp -s - "$got" || { echo "FAIL: $m differs"; exit 1; }
done || fail "extraction"
echo "extracted $count members"

# Add: Ctrl+A, a name typed into "Add Files", Enter.
printf 'added by keys\n' >"$scratch/added.txt"
xdotool windowfocus --sync "$main" 2>/dev/null
sleep 0.2
xdotool key --clearmodifiers ctrl+a
wait_window "Add" >/dev/null
xdotool type --delay 2 "$scratch/added.txt"
xdotool key Return
tries=0
until unzip -Z1 "$scratch/a.zip" 2>/dev/null | grep -qx 'added.txt'; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || fail "the archive does not hold added.txt: $(unzip -Z1 "$scratch/a.zip" | tr '\n' ' ')"
  sleep 0.1
done
[ "$(unzip -p "$scratch/a.zip" added.txt)" = "added by keys" ] || fail "added.txt has other content"
echo "added a file by name"
exit 0
