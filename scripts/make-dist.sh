#!/bin/sh
# Builds the distribution folder that setup installs from:
#   scripts/make-dist.sh BUILD_DIR OUT_DIR
# The rows come from setup's own table (orvane-dist-table): each file is
# taken from an install of the build tree (so the programs find each other
# and their library beside them), the compressed rows are stored in SZDD
# form by mscompress under their "$" names, and every file, setup included,
# is stamped with one time so that setup's stamp check holds.
set -eu
build=$1
out=$2
src=$(cd "$(dirname "$0")/.." && pwd)
table="$build/src/setup/orvane-dist-table"
setup="$build/src/setup/setup"
[ -x "$table" ] && [ -x "$setup" ] || { echo "make-dist: build $build first (setup and orvane-dist-table)" >&2; exit 1; }
command -v mscompress >/dev/null || { echo "make-dist: mscompress is not installed" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
root="$stage/usr"

# Where each installed name comes from.
source_of() {
  case $1 in
    orvanent | orvane-cli) echo "$root/bin/$1" ;;
    qv) echo "$root/libexec/orvane/qv" ;;
    liborvane-engine.so) ls "$root"/lib/*/orvane/liborvane-engine.so "$root"/lib/orvane/liborvane-engine.so 2>/dev/null | head -1 ;;
    help/*) echo "$src/$1" ;;
    *) echo "$src/packaging/dist/$1" ;;
  esac
}

rm -rf "$out"
mkdir -p "$out"
"$table" | while IFS="$(printf '\t')" read -r disk installed; do
  from=$(source_of "$installed")
  [ -f "$from" ] || { echo "make-dist: no file for $installed ($from)" >&2; exit 1; }
  mkdir -p "$out/$(dirname "$disk")"
  if [ "$disk" = "$installed" ]; then
    cp "$from" "$out/$disk"
  else
    # mscompress writes NAME_ beside its input; the table's name ends in "$".
    work="$stage/sz/$installed"
    mkdir -p "$(dirname "$work")"
    cp "$from" "$work"
    mscompress "$work"
    mv "$work"_ "$out/$disk"
    rm -f "$work"
  fi
  # Programs keep their execute bits through setup's copy.
  [ -x "$from" ] && chmod 755 "$out/$disk" || chmod 644 "$out/$disk"
done
strip -o "$out/setup" "$setup"
chmod 755 "$out/setup"

# One stamp for every file: the build's time, or SOURCE_DATE_EPOCH for a
# reproducible folder; an even second, which a DOS time holds exactly.
stamp=${SOURCE_DATE_EPOCH:-$(date +%s)}
stamp=$((stamp - stamp % 2))
find "$out" -type f -exec touch -d "@$stamp" {} +
echo "distribution folder: $out ($(find "$out" -type f | wc -l) files)"
