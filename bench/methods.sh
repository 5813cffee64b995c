#!/bin/sh
# Compression methods: builds (once) a corpus of about 100 MB from what the
# machine has (documentation text, headers, programs, already-compressed
# files) and runs methods_bench over it. Usage: methods.sh BUILD_DIR OUT_DIR
set -e
build=$1
out=$2
corpus="$out/methods-corpus"
bench="$build/bench/methods_bench"
[ -x "$bench" ] || { echo "methods_bench not built (configure with -DORVANE_BENCH=ON)"; exit 1; }

# collect NAME LIMIT: the files named on standard input (NUL-separated),
# concatenated up to LIMIT bytes.
collect() {
  sort -z | xargs -0 cat 2>/dev/null | head -c "$2" > "$corpus/$1.part" || true
  mv "$corpus/$1.part" "$corpus/$1"
}
if [ ! -f "$corpus/.complete" ]; then
  mkdir -p "$corpus"
  limit=26214400
  find /usr/share/doc /usr/share/common-licenses -type f ! -name '*.gz' ! -name '*.bz2' ! -name '*.xz' -print0 2>/dev/null | collect text "$limit"
  find /usr/include -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \) -print0 2>/dev/null | collect source "$limit"
  find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +20k -print0 2>/dev/null | collect binary "$limit"
  find /usr/share -type f \( -name '*.gz' -o -name '*.png' -o -name '*.jpg' -o -name '*.xz' \) -print0 2>/dev/null | collect compressed "$limit"
  touch "$corpus/.complete"
fi
ls -l "$corpus"
"$bench" "$corpus/text" "$corpus/source" "$corpus/binary" "$corpus/compressed" | tee "$out/methods-results.txt"
