#!/bin/sh
# make bench: every bench/<topic>.sh in turn, each given the build directory
# and a scratch directory on the same disk. Results go to bench/out/.
set -e
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out="$here/out"
mkdir -p "$out"
for script in "$here"/*.sh; do
  case $(basename "$script") in run.sh | lib.sh) continue ;; esac
  echo "== $(basename "$script" .sh)"
  sh "$script" "$build" "$out"
done
