#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the firmware update
# program's files land where the desktop and the program look for them: its
# texts and icon, and, once the program is built, the program and its desktop
# entry.
set -euo pipefail
build=$1
bindir=$2
datadir=$3
resources=$4
program_built=$5
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" >/dev/null
status=0
expect() {
  if [ ! -s "$stage$1" ]; then echo "missing: $1"; status=1; fi
}
expect "${resources}vemra/firmup/Localizable.strings"
expect "${resources}vemra/firmup/VemraFirmUp.svg"
expect "$datadir/icons/hicolor/scalable/apps/VemraFirmUp.svg"
if [ "$program_built" = ON ]; then
  expect "$bindir/VemraFirmUp"
  expect "$datadir/applications/VemraFirmUp.desktop"
fi
[ $status -eq 0 ] && echo "the firmware update program's files are in place"
exit $status
