#!/bin/sh
# `cmake --install` into a staging directory under an unusual prefix, then
# the installed tree on its own: every file in its FHS place, the desktop
# files valid, the MIME package recognising an SZDD file, and the installed
# programs working from there (the window opens and paints a fixture; it
# must find qv and the help through the installed layout, not the build
# tree, which this test hides from it by the prefix).
#   install_tree.sh BUILD_DIR FIXTURE_ZIP FIXTURE_SZDD
set -u
build=$1
fixture=$2
szdd=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=/opt/orvane-test
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; }
root="$stage$prefix"

# The FHS places (the engine library's folder depends on multiarch).
for f in bin/orvanent bin/orvane-cli libexec/orvane/qv share/orvane/help/index.html \
         share/applications/orvane.desktop share/metainfo/org.orvane.Orvane.metainfo.xml \
         share/mime/packages/orvane.xml share/icons/hicolor/scalable/apps/orvane.svg \
         share/icons/hicolor/48x48/apps/orvane.png share/icons/hicolor/256x256/apps/orvane.png \
         share/man/man1/orvanent.1.gz share/man/man1/orvane-cli.1.gz \
         share/bash-completion/completions/orvane-cli share/doc/orvane/copyright; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
for f in bin/orvanent bin/orvane-cli libexec/orvane/qv; do
  [ -x "$root/$f" ] || fail "not executable: $f"
done
ls "$root"/lib/*/orvane/liborvane-engine.so "$root"/lib/orvane/liborvane-engine.so 2>/dev/null | grep -q . ||
  fail "the engine library is not installed"
file "$root/share/icons/hicolor/48x48/apps/orvane.png" | grep -q '48 x 48' || fail "the 48 px icon is not 48 x 48"

# The desktop files.
desktop-file-validate "$root/share/applications/orvane.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$root/share/metainfo/org.orvane.Orvane.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log"; fail "metainfo invalid"; }
grep -q '^Exec=orvanent %f$' "$root/share/applications/orvane.desktop" || fail "Exec line changed"

# The MIME package: a shared MIME database made from it names an SZDD file
# by its content whatever its name.
mkdir -p "$scratch/data/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/share/mime/packages/orvane.xml" "$scratch/data/mime/packages/"
update-mime-database "$scratch/data/mime" || fail "update-mime-database refused the package"
cp "$szdd" "$scratch/SETUP.EX_"
type=$(XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS="$scratch/data" gio info -a standard::content-type "$scratch/SETUP.EX_" |
       sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-ms-compress-szdd ] || fail "SZDD file typed as '$type'"

# The manual pages render without warnings.
for page in orvanent orvane-cli; do
  out=$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man $page: $out"
  MANWIDTH=80 man -l "$root/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" || fail "man $page renders nothing"
done

# The installed programs, from the installed tree alone.
"$root/bin/orvane-cli" --version >/dev/null || fail "installed orvane-cli does not start"
"$root/bin/orvane-cli" list "$fixture" >"$scratch/list.out" 2>&1 || { cat "$scratch/list.out"; fail "installed orvane-cli list"; }
members=$(wc -l <"$scratch/list.out")
mkdir -p "$scratch/config" "$scratch/home"
env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" ORVANE_BENCH_FIRST_PAINT=1 \
  timeout 60 "$root/bin/orvanent" /NI "$fixture" >"$scratch/paint.out" 2>"$scratch/paint.err"
status=$?
[ $status -eq 0 ] || { cat "$scratch/paint.out" "$scratch/paint.err"; fail "installed orvanent ended with $status"; }
grep -q "^first paint .* ms, $members entries\$" "$scratch/paint.out" ||
  { cat "$scratch/paint.out" "$scratch/paint.err"; fail "installed orvanent did not open the fixture"; }

# Bash completion offers the commands and a command's options.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  words=$(bash -c '. /usr/share/bash-completion/bash_completion; . "$1"
    COMP_WORDS=(orvane-cli ex); COMP_CWORD=1; COMP_LINE="orvane-cli ex"; COMP_POINT=${#COMP_LINE}
    _orvane_cli; echo "${COMPREPLY[*]}"
    COMP_WORDS=(orvane-cli extract a.zip dir --o); COMP_CWORD=4
    COMP_LINE="orvane-cli extract a.zip dir --o"; COMP_POINT=${#COMP_LINE}
    _orvane_cli; echo "${COMPREPLY[*]}"' _ \
    "$root/share/bash-completion/completions/orvane-cli")
  [ "$words" = "$(printf 'extract\n--overwrite')" ] || fail "completion gave: $words"
else
  echo "bash-completion is not installed: completion not checked"
fi
echo "installed tree under $prefix: programs, desktop files, MIME package, manual pages and completion all work"
exit 0
