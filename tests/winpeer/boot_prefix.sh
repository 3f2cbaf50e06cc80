#!/bin/sh
# Boots the test run's wine prefix once; a prefix booted earlier is reused.
# Usage: boot_prefix.sh WINEBOOT WINESERVER PREFIX
# Without wine this says so and succeeds, and the tests that need the prefix
# skip; under CI=true a missing wine fails.
set -u
wineboot="$1"
wineserver="$2"
prefix="$3"

if [ -z "$wineboot" ] || [ ! -x "$wineboot" ] || [ -z "$wineserver" ] || [ ! -x "$wineserver" ]; then
  echo "wine is not installed; the tests with Windows programs skip"
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 0
fi

if [ -f "$prefix/.booted" ]; then
  echo "reusing $prefix"
  exit 0
fi

# A prefix left half-booted by an interrupted run is made again.
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
if ! "$wineboot" --init </dev/null >"$prefix.log" 2>&1; then
  echo "wineboot failed:"; cat "$prefix.log"
  exit 1
fi
# The registry is written when the server ends.
"$wineserver" --wait
if [ ! -f "$prefix/system.reg" ]; then
  echo "wineboot left no registry in $prefix:"; cat "$prefix.log"
  exit 1
fi
touch "$prefix/.booted"
echo "booted $prefix"
