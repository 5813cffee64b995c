# Pieces the benchmark scripts share; sourced, never run on its own
# (run.sh skips it).

# make_list_archive PATH: the ZIP of 60,000 small stored members the listing
# and window benchmarks read, made once and then kept at PATH: names spread
# over 37 x 211 folders, dates over 20 years.
make_list_archive() {
  [ -f "$1" ] && return 0
  python3 - "$1" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + ".part", "w", zipfile.ZIP_STORED) as z:
    for i in range(60000):
        info = zipfile.ZipInfo("tree%02d/branch%03d/member-%05d.txt" % (i % 37, i % 211, i),
                               (2001 + i % 20, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i % 30) * 2))
        z.writestr(info, b"%d\n" % i)
PY
  mv "$1.part" "$1"
}
