#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the firmware update
# program's files land where the desktop and the program look for them: its
# texts and icon, the program and its desktop entry; then starts the
# installed program on the installed texts.
set -euo pipefail
build=$1
bindir=$2
datadir=$3
resources=$4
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
expect "$bindir/VemraFirmUp"
expect "$datadir/applications/VemraFirmUp.desktop"
[ $status -eq 0 ] || exit $status
echo "the firmware update program's files are in place"
"$(dirname "$0")/run_firmup_program.sh" "$stage$bindir/VemraFirmUp" "$stage$resources"
