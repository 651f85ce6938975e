#!/usr/bin/env bash
# Starts VemraFileViewer as a user would, off screen, on a cache folder of its
# own: it must come up and keep running without a document; without its
# texts it must say so and end.
#   run_viewer_program.sh PROGRAM RESOURCE_FOLDER
set -euo pipefail
program=$1
resources=$2
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VEMRA_CACHE_DIR="$work/cache"
mkdir "$VEMRA_CACHE_DIR"

if VEMRA_RESOURCE_DIR=/nonexistent/ "$program" 2>"$work/said"; then
  echo "VemraFileViewer ran without its texts"; exit 1
fi
grep -q "texts are missing" "$work/said" || { cat "$work/said"; exit 1; }

VEMRA_RESOURCE_DIR="$resources" "$program" 2>"$work/said" &
viewer=$!
sleep 2
running=0
kill -0 "$viewer" 2>/dev/null && running=1
kill "$viewer" 2>/dev/null || true
wait "$viewer" 2>/dev/null || true
[ "$running" = 1 ] || { cat "$work/said"; echo "VemraFileViewer ended on its own"; exit 1; }
echo "VemraFileViewer came up and stayed"
