#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the firmware update
# program's files land where the desktop and the program look for them: its
# texts and icon, the program, its desktop entry and the icon the entry
# names; then starts the installed program on the installed texts.
set -euo pipefail
bindir=$2
datadir=$3
resources=$4
source "$(dirname "$0")/../../install_stage.sh" "$1"
expect "${resources}vemra/firmup/Localizable.strings"
expect "${resources}vemra/firmup/VemraFirmUp.svg"
expect "$datadir/icons/hicolor/scalable/apps/VemraFirmUp.svg"
expect "$bindir/VemraFirmUp"
expect_entry "$datadir" VemraFirmUp
finish "the firmware update program's files are in place"
"$(dirname "$0")/run_firmup_program.sh" "$stage$bindir/VemraFirmUp" "$stage$resources"
