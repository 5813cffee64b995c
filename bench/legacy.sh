#!/bin/sh
# Extracting an ARJ archive (method 1) and an LZH archive (-lh5-) with our
# own decoders against arj x and lhasa x, on headers and documentation copied
# from this machine (the archives are made once, with arj and with jLHA's
# writer jlha, and kept in the output directory). Each tool extracts into a
# fresh directory, best of three; the outputs must agree.
set -e
build=$1
out=$2
cli="$build/src/cli/orvane-cli"
corpus="$out/legacy-corpus"
archive="$out/legacy-m1.arj"
lzh="$out/legacy-lh5.lzh"
work="$out/legacy-work"
command -v arj >/dev/null 2>&1 || { echo "arj is not installed: skipped"; exit 0; }
if [ ! -f "$archive" ] || { command -v jlha >/dev/null 2>&1 && [ ! -f "$lzh" ]; }; then
  rm -rf "$corpus" "$out/legacy-part.arj"
  mkdir -p "$corpus"
  for d in /usr/include /usr/share/doc; do
    [ -d "$d" ] && find "$d" -type f -size -2M | head -12000 | while read -r f; do
      mkdir -p "$corpus$(dirname "$f")" && cp "$f" "$corpus$f"
    done
  done
  for part in usr; do (cd "$corpus" && arj a -m1 -r -y "$out/legacy-part.arj" "$part" >/dev/null); done
  mv "$out/legacy-part.arj" "$archive"
  if command -v jlha >/dev/null 2>&1; then
    rm -f "$out/legacy-part.lzh"
    # jlha adds to an archive that exists: the names go in batches.
    (cd "$corpus" && find usr -type f | xargs jlha a "$out/legacy-part.lzh" >/dev/null)
    mv "$out/legacy-part.lzh" "$lzh"
  fi
  rm -rf "$corpus"
fi
printf 'archive: %s (%s bytes)\n' "$archive" "$(stat -c %s "$archive")"
cat "$archive" > /dev/null

# best_ms NAME COMMAND...: the best of three runs into a fresh $work/NAME.
best_ms() {
  name=$1
  shift
  best=
  for i in 1 2 3; do
    rm -rf "${work:?}/$name"
    mkdir -p "$work/$name"
    start=$(date +%s%N)
    (cd "$work/$name" && "$@" >/dev/null 2>&1)
    end=$(date +%s%N)
    t=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ $t -lt $best ]; then best=$t; fi
  done
  echo "$best"
}
ours=$(best_ms ours "$cli" extract -q --paths --overwrite "$archive" .)
theirs=$(best_ms arj arj x -y "$archive")
diff -r "$work/ours" "$work/arj" >/dev/null || { echo "the outputs differ" >&2; exit 1; }
printf '%-22s %8s ms\n' "orvane-cli extract" "$ours"
printf '%-22s %8s ms   this/orvane = %s\n' "arj x" "$theirs" "$(echo "$theirs $ours" | awk '{ printf "%.2f", $1 / $2 }')"
echo "$ours $theirs" | awk '{ printf "goal: no slower than arj: %s\n", ($1 <= $2 ? "met" : "not met") }'
if [ -f "$lzh" ] && command -v lhasa >/dev/null 2>&1; then
  printf 'archive: %s (%s bytes)\n' "$lzh" "$(stat -c %s "$lzh")"
  cat "$lzh" > /dev/null
  ours=$(best_ms ours "$cli" extract -q --paths --overwrite "$lzh" .)
  theirs=$(best_ms lhasa lhasa xq "$lzh")
  diff -r "$work/ours" "$work/lhasa" >/dev/null || { echo "the LZH outputs differ" >&2; exit 1; }
  printf '%-22s %8s ms\n' "orvane-cli extract" "$ours"
  printf '%-22s %8s ms   this/orvane = %s\n' "lhasa x" "$theirs" "$(echo "$theirs $ours" | awk '{ printf "%.2f", $1 / $2 }')"
  echo "$ours $theirs" | awk '{ printf "goal: no slower than lhasa: %s\n", ($1 <= $2 ? "met" : "not met") }'
else
  echo "LZH: jlha (jlha-utils) or lhasa is not installed: skipped"
fi
rm -rf "${work:?}"
