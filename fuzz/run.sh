#!/bin/sh
# make fuzz: runs every fuzz_<name> target for the given number of seconds,
# seeded from fuzz/corpus/<name>/ (kept) and writing new inputs to a scratch
# corpus. A crash stops the run with the fuzzer's report and a non-zero exit.
set -e
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" | sed 's/^fuzz_//')
  seeds="$here/corpus/$name"
  work="$here/corpus-run/$name"
  mkdir -p "$work" "$seeds"
  echo "== $name ($seconds s)"
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/" "$work" "$seeds" || status=1
done
exit $status
