#!/bin/sh
# The main window on a large ZIP: the time from opening the archive named on
# the command line to the first painted list (reported by orvanent itself
# under ORVANE_BENCH_FIRST_PAINT=1, which then quits), beside orvane-cli
# list on the same archive of 60,000 members. Also the whole start of
# orvanent, from exec to that paint. The best of several runs counts.
# Goal: the window's open-to-paint time at most 1.5 times orvane-cli list.
set -e
. "$(dirname "$0")/lib.sh"
build=$1
out=$2
archive="$out/list-60000.zip"
runs=${WINDOW_BENCH_RUNS:-7}

make_list_archive "$archive"

program="$build/src/window/orvanent"
cli="$build/src/cli/orvane-cli"
[ -x "$program" ] || { echo "no $program" >&2; exit 1; }

# A private settings and runtime directory: no running window takes the
# archive over, no stored settings change what is measured.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

best_paint= best_start= best_cli=
i=0
while [ $i -lt "$runs" ]; do
  start=$(date +%s%N)
  line=$(ORVANE_BENCH_FIRST_PAINT=1 "$program" /NI "$archive" 2>/dev/null | grep '^first paint')
  end=$(date +%s%N)
  paint=$(echo "$line" | awk '{ print $3 }')
  entries=$(echo "$line" | awk '{ print $5 }')
  [ "$entries" = 60000 ] || { echo "orvanent listed '$entries' members, not 60000" >&2; exit 1; }
  whole=$(echo "$start $end" | awk '{ printf "%.3f", ($2 - $1) / 1000000 }')
  s=$(date +%s%N); "$cli" list "$archive" >/dev/null; e=$(date +%s%N)
  cli_ms=$(echo "$s $e" | awk '{ printf "%.3f", ($2 - $1) / 1000000 }')
  best_paint=$(echo "$paint $best_paint" | awk '{ print ($2 == "" || $1 < $2) ? $1 : $2 }')
  best_start=$(echo "$whole $best_start" | awk '{ print ($2 == "" || $1 < $2) ? $1 : $2 }')
  best_cli=$(echo "$cli_ms $best_cli" | awk '{ print ($2 == "" || $1 < $2) ? $1 : $2 }')
  i=$((i + 1))
done

printf '%-34s %10s ms\n' "orvanent open to painted list" "$best_paint"
printf '%-34s %10s ms\n' "orvanent exec to painted list" "$best_start"
printf '%-34s %10s ms\n' "orvane-cli list" "$best_cli"
echo "$best_paint $best_cli" | awk '{ r = $1 / $2; printf "open-to-paint / orvane-cli list = %.2f (%s)\n", r, (r <= 1.5 ? "goal met" : "slower than the goal") }'
