#!/bin/sh
# Listing a large ZIP: orvane-cli list against unzip -Z1, 7zz l and
# bsdtar -tf on one archive of 60,000 small members (made once, kept in the
# output directory). Each tool runs several times; the best time counts.
set -e
. "$(dirname "$0")/lib.sh"
build=$1
out=$2
archive="$out/list-60000.zip"
runs=${LIST_BENCH_RUNS:-7}

make_list_archive "$archive"

# best_ms COMMAND...: the fastest of $runs runs, in milliseconds (three decimals).
best_ms() {
  best=
  i=0
  while [ $i -lt $runs ]; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ $t -lt $best ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best" | awk '{ printf "%.3f", $1 / 1000000 }'
}

cli="$build/src/cli/orvane-cli"
count=$("$cli" list "$archive" | wc -l)
[ "$count" -eq 60000 ] || { echo "orvane-cli listed $count members, not 60000" >&2; exit 1; }

ours=$(best_ms "$cli" list "$archive")
printf '%-22s %10s ms\n' "orvane-cli list" "$ours"
fastest=
for tool in "unzip -Z1" "7zz l" "bsdtar -tf"; do
  prog=${tool%% *}
  if ! command -v "$prog" >/dev/null 2>&1; then
    printf '%-22s %10s\n' "$tool" "(not installed)"
    continue
  fi
  # shellcheck disable=SC2086
  t=$(best_ms $tool "$archive")
  ratio=$(echo "$ours $t" | awk '{ printf "%.2f", $1 / $2 }')
  printf '%-22s %10s ms   orvane/this = %s\n' "$tool" "$t" "$ratio"
  if [ -z "$fastest" ] || [ "$(echo "$t $fastest" | awk '{ print ($1 < $2) }')" = 1 ]; then fastest=$t; fi
done
if [ -n "$fastest" ]; then
  echo "$ours $fastest" | awk '{ printf "orvane-cli list / fastest other = %.2f (%s)\n", $1 / $2, ($1 <= $2 ? "goal met" : "slower") }'
fi
