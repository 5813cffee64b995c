#!/bin/sh
# make run: the main window when it is built, else the command-line tool.
build=$1; archive=$2
if [ -x "$build/src/window/orvanent" ]; then
  exec "$build/src/window/orvanent" "$archive"
fi
exec "$build/src/cli/orvane-cli" list "$archive"
