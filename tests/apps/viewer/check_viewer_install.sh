#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the print-file
# viewer's files land where the desktop and the program look for them: its
# texts and icon, the program, its desktop entry and the icon the entry
# names; then starts the installed program on the installed texts.
set -euo pipefail
bindir=$2
datadir=$3
resources=$4
source "$(dirname "$0")/../../install_stage.sh" "$1"
expect "${resources}vemra/viewer/Localizable.strings"
expect "${resources}vemra/viewer/VemraFileViewer.svg"
expect "$datadir/icons/hicolor/scalable/apps/VemraFileViewer.svg"
expect "$bindir/VemraFileViewer"
expect_entry "$datadir" VemraFileViewer
finish "the viewer's files are in place"
"$(dirname "$0")/run_viewer_program.sh" "$stage$bindir/VemraFileViewer" "$stage$resources"
