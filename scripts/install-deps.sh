#!/bin/sh
# Installs the packages the build, the tests and the benchmarks need, when
# some are missing and we are root (a fresh Debian 12 machine, CI). As another
# user it only says what is missing. The peer archivers are what the tests
# and benchmarks compare with (jlha-utils writes the LZH benchmark's archive;
# lha stays lhasa); python3 writes the benchmarks' large archives. The
# packaging tests validate the installed tree and build the .deb in a fresh
# Debian root (desktop-file-utils, appstream, lintian, mmdebstrap).
set -e
PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev qt6-base-dev qt6-qpa-plugins
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev libdeflate-dev
  libmspack-dev libbz2-dev liblzma-dev libzstd-dev zstd xz-utils nettle-dev libglib2.0-dev shared-mime-info xdg-utils fonts-dejavu-core
  qt6-svg-dev xvfb xauth imagemagick x11-utils xdotool weston qt6-wayland
  zip unzip 7zip arj arc nomarch lhasa jlha-utils libarchive-tools ncompress mscompress gzip tar
  python3 pkg-config
  desktop-file-utils appstream libglib2.0-bin file man-db bash-completion lintian mmdebstrap"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages:$missing" >&2
  echo "run 'sudo make deps' (or install them with apt-get) and try again" >&2
  exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing
