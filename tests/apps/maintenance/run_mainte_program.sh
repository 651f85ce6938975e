#!/usr/bin/env bash
# Starts VemraMainte as a user would, off screen and with
# a session bus of its own, asks it over the bus for the demo printer and a
# menu, and checks that it answers "echo" and is still running.
#   run_mainte_program.sh PROGRAM RESOURCE_FOLDER
set -euo pipefail
program=$1
resources=$2
export program resources
exec dbus-run-session -- bash -c '
  set -euo pipefail
  heard=$(mktemp)
  trap "rm -f \"$heard\"" EXIT
  dbus-monitor --session "type=signal,interface=com.zorvane.sarvo.mainte" > "$heard" 2>/dev/null &
  monitor=$!
  QT_QPA_PLATFORM=offscreen VEMRA_RESOURCE_DIR="$resources" "$program" &
  mainte=$!
  answered=0
  for _ in $(seq 100); do
    dbus-send --session --type=signal /com/zorvane/sarvo/mainte com.zorvane.sarvo.mainte.Notify \
      "string:printer=Virtual Printer&menu=3"
    sleep 0.1
    if grep -q "string \"echo\"" "$heard"; then answered=1; break; fi
    kill -0 "$mainte" 2>/dev/null || break
  done
  running=0
  kill -0 "$mainte" 2>/dev/null && running=1
  kill "$mainte" "$monitor" 2>/dev/null || true
  wait "$mainte" 2>/dev/null || true
  [ "$running" = 1 ] || { echo "VemraMainte ended on its own"; exit 1; }
  [ "$answered" = 1 ] || { echo "no echo from VemraMainte"; exit 1; }
  echo "VemraMainte answered the remote selection"
'
