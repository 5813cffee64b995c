#!/bin/sh
# docs/screenshot.png: the main window with a fixture archive open, under
# Xvfb, two members selected. Needs xvfb, xdotool and imagemagick.
#   scripts/screenshot.sh [build] [archive]
set -e
build=${1:-build}
archive=${2:-tests/data/zip/deflate-normal.zip}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  "$0/src/window/orvanent" /NI "$1" & pid=$!
  sleep 3
  win=$(xdotool search --name "^Orvane" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  # Two members selected: a click, then a Ctrl+click further down.
  xdotool mousemove $((X + 60)) $((Y + 150)) click 1
  xdotool keydown ctrl mousemove $((X + 60)) $((Y + 214)) click 1 keyup ctrl
  xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 60))
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
  kill $pid
' "$build" "$archive" "$scratch/shot.png"
mkdir -p docs
cp "$scratch/shot.png" docs/screenshot.png
echo "docs/screenshot.png written"
