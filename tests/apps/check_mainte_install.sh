#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the maintenance
# program's files land where the desktop and the program look for them: its
# resources (texts, pictures, test patterns), the program, its desktop entry
# and the icon the entry names; then starts the installed program on the
# installed resources as a user would.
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
expect "${resources}vemra/mainte/Localizable.strings"
for picture in Impact3 Impact4 FireC1 FireC2 FireW1 FireW2 FireS1 FireS2 Pos1 Pos2 Pos3 Pos4 \
               sample12 sample13 sample14 sample15; do
  expect "${resources}vemra/mainte/$picture.png"
done
for pattern in ColorAdjust FireColor1 FireColor2 FireWhite1 FireWhite2 FireSpecial1 FireSpecial2 \
               SetPos1 SetPos2 SameColor SameWhite SameSpecial PlatenFeeding1 PlatenFeeding2; do
  expect "${resources}vemra/$pattern.qovm"
done
expect "$datadir/icons/hicolor/256x256/apps/VemraMainte.png"
expect "$bindir/VemraMainte"
expect "$datadir/applications/VemraMainte.desktop"
entry="$stage$datadir/applications/VemraMainte.desktop"
if [ -s "$entry" ]; then
  icon=$(sed -n 's/^Icon=//p' "$entry")
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -n "$(find "$stage$datadir/icons/hicolor" -name "$icon.*" -size +0)" ] || { echo "no icon named $icon"; status=1; }
  [ "$exec_name" = VemraMainte ] || { echo "the entry starts $exec_name"; status=1; }
fi
[ $status -eq 0 ] || exit $status
echo "the maintenance program's files are in place"
"$(dirname "$0")/maintenance/run_mainte_program.sh" "$stage$bindir/VemraMainte" "$stage$resources"
