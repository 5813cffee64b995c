#!/bin/sh
# The Debian package: built by CPack, accepted by lintian without errors, and
# installed into a fresh Debian 12 root made by mmdebstrap from the host's
# apt sources. Inside that root: the window starts from the menu entry's
# Exec line and opens a fixture, xdg-mime names it as the default for ZIP
# once associated, `orvane-cli --help` and `man orvane-cli` work, and
# `apt-get remove` leaves no file of the package behind.
# Exit 77 (ctest's skip) when mmdebstrap or lintian is missing, or when the
# Debian mirror cannot be reached.
#   deb_root.sh BUILD_DIR FIXTURE_ZIP
set -u
build=$1
fixture=$2
for tool in mmdebstrap lintian cpack; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/orvane_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$scratch/cpack.log"; fail "no package made"; }

lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log"; fail "lintian reports errors"; }
grep '^[EW]:' "$scratch/lintian.log"

# The checks run inside the new root, as root of that system.
cat >"$scratch/inside.sh" <<'INSIDE'
#!/bin/sh
set -u
fail() { echo "FAIL (in the Debian root): $*"; exit 1; }
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
apt-get install -y --no-install-recommends /tmp/orvane.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get install"; }
dpkg -L orvane >/tmp/orvane.files

exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/orvane.desktop)
[ -n "$exec_line" ] || fail "no Exec line"
command_line=$(echo "$exec_line" | sed 's|%f|/tmp/fixture.zip|')
mkdir -p /tmp/home/.config
env HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config QT_QPA_PLATFORM=offscreen ORVANE_BENCH_FIRST_PAINT=1 \
  timeout 60 $command_line >/tmp/paint.out 2>/tmp/paint.err || { cat /tmp/paint.out /tmp/paint.err; fail "orvanent from the menu entry"; }
members=$(orvane-cli list /tmp/fixture.zip | wc -l)
grep -q "^first paint .* ms, $members entries\$" /tmp/paint.out || { cat /tmp/paint.out /tmp/paint.err; fail "the fixture was not opened"; }

env HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config xdg-mime default orvane.desktop application/zip
default=$(env HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config xdg-mime query default application/zip)
[ "$default" = orvane.desktop ] || fail "xdg-mime query default application/zip gave '$default'"

orvane-cli --help | grep -q '^Usage: orvane-cli' || fail "orvane-cli --help"
man -P cat orvane-cli 2>/dev/null | grep -q 'orvane-cli - list, extract' || fail "man orvane-cli"

apt-get remove -y orvane >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get remove"; }
dpkg -s orvane >/dev/null 2>&1 && [ "$(dpkg-query -W -f='${db:Status-Status}' orvane)" != config-files ] && fail "still installed"
left=
while read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && left="$left $f"
done </tmp/orvane.files
[ -z "$left" ] || fail "left behind:$left"
for d in /usr/share/orvane /usr/libexec/orvane /usr/share/doc/orvane; do
  [ -e "$d" ] && fail "left behind: $d"
done
echo "in a fresh Debian 12 root: installed, started from the menu entry, associated, documented and removed"
INSIDE

mmdebstrap --variant=apt --include=xdg-utils,man-db bookworm /dev/null \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="sh -c 'mv \"\$1/tmp/$(basename "$deb")\" \"\$1/tmp/orvane.deb\"' _ \"\$1\"" \
  --customize-hook="upload $fixture /tmp/fixture.zip" \
  --customize-hook="upload $scratch/inside.sh /tmp/inside.sh" \
  --customize-hook='chroot "$1" sh /tmp/inside.sh' >"$scratch/root.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  if grep -q -E 'Could not resolve|Failed to fetch|Temporary failure resolving|Unable to connect' "$scratch/root.log" &&
     ! grep -q 'FAIL (in the Debian root)' "$scratch/root.log"; then
    echo "the Debian mirror cannot be reached: skipped"; exit 77
  fi
  tail -40 "$scratch/root.log"
  fail "mmdebstrap ended with status $status"
fi
grep 'in a fresh Debian 12 root' "$scratch/root.log"
exit 0
