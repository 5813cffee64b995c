#!/bin/sh
# Extracting a large ZIP: orvane-cli extract against unzip -o -qq,
# 7zz x -y -mmt1 and bsdtar -xf on one archive of about 100 MB (many small
# files and a few large ones from this machine, made once with zip and kept
# in the output directory). Every tool extracts the same archive into a
# fresh directory on the same disk, one run each; the archive is read once
# beforehand so that every tool finds it in the page cache.
set -e
build=$1
out=$2
archive="$out/extract-100mb.zip"
work="$out/extract-work"
cli="$build/src/cli/orvane-cli"

if [ ! -f "$archive" ]; then
  command -v zip >/dev/null 2>&1 || { echo "zip is not installed: cannot make the archive" >&2; exit 1; }
  list="$out/extract-files.txt"
  : > "$list"
  # Many small files: headers and documentation.
  for d in /usr/include /usr/share/doc; do
    [ -d "$d" ] && find "$d" -type f -size -2M | head -12000 >> "$list"
  done
  # A few large ones: the biggest libraries under 40 MB.
  find /usr/lib /usr/lib64 -maxdepth 2 -type f -size +8M -size -40M 2>/dev/null | head -4 >> "$list"
  # Stop at about 100 MB of archive: zip reads the names from the list.
  rm -f "$archive.part"
  sed 's|^/||' "$list" | (cd / && zip -q -@ "$archive.part") || true
  size=$(stat -c %s "$archive.part")
  [ "$size" -gt 1000000 ] || { echo "could not make the archive" >&2; exit 1; }
  mv "$archive.part" "$archive"
fi
size=$(stat -c %s "$archive")
members=$(unzip -Z1 "$archive" 2>/dev/null | wc -l || echo '?')
printf 'archive: %s (%s bytes, %s members)\n' "$archive" "$size" "$members"
cat "$archive" > /dev/null

# run_ms NAME COMMAND...: one timed run into a fresh $work/NAME, in ms.
run_ms() {
  name=$1
  shift
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  sync
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || { echo "$name failed" >&2; return 1; }
  end=$(date +%s%N)
  echo "$start $end" | awk '{ printf "%.1f", ($2 - $1) / 1000000 }'
}

ours=$(run_ms orvane "$cli" extract -q --paths --overwrite "$archive" "$work/orvane")
printf '%-24s %10s ms\n' "orvane-cli extract" "$ours"

status=0
for tool in unzip 7zz bsdtar; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    printf '%-24s %10s\n' "$tool" "(not installed)"
    continue
  fi
  case $tool in
  unzip) t=$(run_ms unzip unzip -o -qq "$archive" -d "$work/unzip"); label="unzip -o -qq" ;;
  7zz) t=$(run_ms 7zz 7zz x -y -mmt1 "-o$work/7zz" "$archive"); label="7zz x -y -mmt1" ;;
  bsdtar) t=$(run_ms bsdtar bsdtar -xf "$archive" -C "$work/bsdtar"); label="bsdtar -xf" ;;
  esac
  ratio=$(echo "$t $ours" | awk '{ printf "%.2f", $1 / $2 }')
  printf '%-24s %10s ms   this/orvane = %sx\n' "$label" "$t" "$ratio"
  eval "time_$tool=$t"
done

# The files must be the same as unzip's.
if [ -d "$work/unzip" ] && ! diff -rq "$work/orvane" "$work/unzip" > /dev/null; then
  echo "orvane-cli and unzip extracted different files" >&2
  status=1
fi

if [ -n "${time_unzip:-}" ]; then
  echo "$time_unzip $ours" | awk '{ r = $1 / $2; printf "goal: at least 2x unzip: %.2fx (%s)\n", r, (r >= 2 ? "met" : "not met") }'
fi
for tool in 7zz bsdtar; do
  eval "t=\${time_$tool:-}"
  [ -n "$t" ] && echo "$t $ours $tool" | awk '{ printf "goal: faster than %s: %.2fx (%s)\n", $3, $1 / $2, ($1 > $2 ? "met" : "not met") }'
done
rm -rf "$work"
exit $status
