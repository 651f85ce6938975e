#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the maintenance
# program's files land where the desktop and the program look for them: its
# resources (texts, pictures, test patterns), the program, its desktop entry
# and the icon the entry names; then starts the installed program on the
# installed resources as a user would.
set -euo pipefail
bindir=$2
datadir=$3
resources=$4
source "$(dirname "$0")/../install_stage.sh" "$1"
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
expect_entry "$datadir" VemraMainte
finish "the maintenance program's files are in place"
"$(dirname "$0")/maintenance/run_mainte_program.sh" "$stage$bindir/VemraMainte" "$stage$resources"
