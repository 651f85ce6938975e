#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the print-file
# viewer's files land where the desktop and the program look for them: its
# texts and icon, the program, its desktop entry and the icon the entry
# names; then starts the installed program on the installed texts.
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
expect "${resources}vemra/viewer/Localizable.strings"
expect "${resources}vemra/viewer/VemraFileViewer.svg"
expect "$datadir/icons/hicolor/scalable/apps/VemraFileViewer.svg"
expect "$bindir/VemraFileViewer"
expect "$datadir/applications/VemraFileViewer.desktop"
entry="$stage$datadir/applications/VemraFileViewer.desktop"
if [ -s "$entry" ]; then
  icon=$(sed -n 's/^Icon=//p' "$entry")
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -n "$icon" ] && [ -n "$(find "$stage$datadir/icons/hicolor" -name "$icon.*" -size +0)" ] ||
    { echo "no icon named '$icon'"; status=1; }
  [ "$exec_name" = VemraFileViewer ] || { echo "the entry starts $exec_name"; status=1; }
fi
[ $status -eq 0 ] || exit $status
echo "the viewer's files are in place"
"$(dirname "$0")/run_viewer_program.sh" "$stage$bindir/VemraFileViewer" "$stage$resources"
