#!/bin/sh
# Zipping a directory of about 100 MB: orvane-cli add -r -p beside zip -r -6
# and 7zz a -tzip -mx=5 -mmt=1 on the same files, one run each: times and
# archive sizes. Then maximum compression, orvane-cli -9 beside zip -9.
# The corpus (sources, text, programs and files compressed already, copied
# from this machine) is made once and kept in the output directory.
set -e
build=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
corpus="$out/zipcorpus"
cli="$build/src/cli/orvane-cli"

if [ ! -d "$corpus/done" ]; then
  rm -rf "$corpus"
  python3 - "$corpus" <<'PY'
import os, shutil, sys
root = sys.argv[1]
MB = 1 << 20
def take(kind, tops, want, keep):
    got = 0
    for top in tops:
        for d, dirs, files in sorted(os.walk(top)):
            dirs.sort()
            for f in sorted(files):
                src = os.path.join(d, f)
                if os.path.islink(src) or not os.path.isfile(src) or not keep(f):
                    continue
                size = os.path.getsize(src)
                if size == 0 or size > 8 * MB:
                    continue
                dst = os.path.join(root, kind, os.path.relpath(src, "/"))
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                try:
                    shutil.copyfile(src, dst)
                except OSError:
                    continue
                got += size
                if got >= want:
                    return got
    return got
compressed = (".gz", ".xz", ".bz2", ".png", ".jpg", ".zip", ".jar")
sizes = [
    take("source", ["/usr/include"], 30 * MB, lambda f: True),
    take("text", ["/usr/share/doc", "/usr/share/common-licenses", "/usr/share/perl"], 20 * MB,
         lambda f: not f.endswith(compressed)),
    take("programs", ["/usr/bin", "/usr/lib/x86_64-linux-gnu"], 30 * MB, lambda f: True),
    take("compressed", ["/usr/share/man", "/usr/share/doc", "/usr/share/icons"], 20 * MB,
         lambda f: f.endswith(compressed)),
]
os.makedirs(os.path.join(root, "done"))
print("corpus: %.1f MB (source %.1f, text %.1f, programs %.1f, compressed %.1f)" %
      ((sum(sizes) / MB,) + tuple(s / MB for s in sizes)))
PY
fi

# seconds COMMAND...: wall time of one run, in seconds (three decimals).
seconds() {
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$start $end" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }'
}
size_of() { stat -c %s "$1"; }

cd "$out"
rm -f ours5.zip ours6.zip ours9.zip zip6.zip zip9.zip 7z5.zip
input=$(du -sb zipcorpus | awk '{ print $1 }')
printf 'input: %s bytes\n' "$input"

t_ours=$(seconds "$cli" add -r -p -q ours5.zip zipcorpus)
t_ours6=$(seconds "$cli" add -r -p -q -6 ours6.zip zipcorpus)
t_zip=$(seconds zip -r -6 -q zip6.zip zipcorpus)
t_7z=
if command -v 7zz >/dev/null 2>&1; then t_7z=$(seconds 7zz a -tzip -mx=5 -mmt=1 7z5.zip zipcorpus); fi
t_ours9=$(seconds "$cli" add -r -p -q -9 ours9.zip zipcorpus)
t_zip9=$(seconds zip -r -9 -q zip9.zip zipcorpus)

# The archives must be sound before their figures count.
for a in ours5.zip ours6.zip ours9.zip; do
  unzip -tq "$a" >/dev/null || { echo "$a does not test clean" >&2; exit 1; }
done

row() {  # name seconds archive
  printf '%-36s %8s s %12s bytes\n' "$1" "$2" "$(size_of "$3")"
}
row "orvane-cli add -r -p (Normal, 5)" "$t_ours" ours5.zip
row "orvane-cli add -r -p -6" "$t_ours6" ours6.zip
row "zip -r -6 -q" "$t_zip" zip6.zip
[ -n "$t_7z" ] && row "7zz a -tzip -mx=5 -mmt=1" "$t_7z" 7z5.zip
row "orvane-cli add -r -p -9" "$t_ours9" ours9.zip
row "zip -r -9 -q" "$t_zip9" zip9.zip

ratio() { echo "$1 $2" | awk '{ printf "%.3f", $1 / $2 }'; }
echo
echo "time  orvane(5)/zip-6 = $(ratio "$t_ours" "$t_zip")   size orvane(5)/zip-6 = $(ratio "$(size_of ours5.zip)" "$(size_of zip6.zip)")"
echo "time  orvane(6)/zip-6 = $(ratio "$t_ours6" "$t_zip")   size orvane(6)/zip-6 = $(ratio "$(size_of ours6.zip)" "$(size_of zip6.zip)")"
if [ -n "$t_7z" ]; then
  echo "time  orvane(5)/7zz-5 = $(ratio "$t_ours" "$t_7z")   size orvane(5)/7zz-5 = $(ratio "$(size_of ours5.zip)" "$(size_of 7z5.zip)")"
fi
echo "time  orvane(9)/zip-9 = $(ratio "$t_ours9" "$t_zip9")   size orvane(9)/zip-9 = $(ratio "$(size_of ours9.zip)" "$(size_of zip9.zip)")"
goal() {  # label time-ratio size-ratio size-limit
  echo "$2 $3 $4" | awk -v l="$1" '{ printf "%s: %s\n", l, ($1 < 1 && $2 <= $3) ? "goal met" : "goal NOT met" }'
}
goal "Normal against zip -6 (faster, size <= 1.005)" "$(ratio "$t_ours" "$t_zip")" \
  "$(ratio "$(size_of ours5.zip)" "$(size_of zip6.zip)")" 1.005
goal "-6 against zip -6 (faster, size <= 1.005)" "$(ratio "$t_ours6" "$t_zip")" \
  "$(ratio "$(size_of ours6.zip)" "$(size_of zip6.zip)")" 1.005
echo "$(ratio "$(size_of ours9.zip)" "$(size_of zip9.zip)")" | awk '{ printf "maximum against zip -9 (size <= 1): %s\n", ($1 <= 1) ? "goal met" : "goal NOT met" }'
rm -f ours5.zip ours6.zip ours9.zip zip6.zip zip9.zip 7z5.zip
