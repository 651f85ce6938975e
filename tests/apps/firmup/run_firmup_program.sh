#!/usr/bin/env bash
# Starts VemraFirmUp as a user would, off screen: it must come up and keep
# running on its first step; without its texts it must say so and end.
#   run_firmup_program.sh PROGRAM RESOURCE_FOLDER
set -euo pipefail
program=$1
resources=$2
export QT_QPA_PLATFORM=offscreen
said=$(mktemp)
trap 'rm -f "$said"' EXIT

if VEMRA_RESOURCE_DIR=/nonexistent/ "$program" 2>"$said"; then
  echo "VemraFirmUp ran without its texts"; exit 1
fi
grep -q "texts are missing" "$said" || { cat "$said"; exit 1; }

VEMRA_RESOURCE_DIR="$resources" "$program" &
firmup=$!
sleep 2
running=0
kill -0 "$firmup" 2>/dev/null && running=1
kill "$firmup" 2>/dev/null || true
wait "$firmup" 2>/dev/null || true
[ "$running" = 1 ] || { echo "VemraFirmUp ended on its own"; exit 1; }
echo "VemraFirmUp came up and stayed"
