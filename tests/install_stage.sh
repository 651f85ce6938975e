# Sourced by the install checks with the build folder as its argument, and
# optionally an install prefix other than the configured one: installs that
# build into a staging folder ($stage, removed on exit; DESTDIR, so that the
# folders fixed at configure time land there too) and gives the checks
# `expect` (a file, not empty, or a folder, that must be in the installed
# tree), `expect_entry` (a desktop entry, the icon it names and the program it
# starts) and `finish` (the verdict).
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$1" ${2:+--prefix "$2"} >/dev/null
status=0

expect() {
  if [ ! -d "$stage$1" ] && [ ! -s "$stage$1" ]; then echo "missing: $1"; status=1; fi
}

# expect_entry <datadir> <program>: <datadir>/applications/<program>.desktop
# starts <program> and names an icon installed under hicolor.
expect_entry() {
  local entry="$stage$1/applications/$2.desktop"
  expect "$1/applications/$2.desktop"
  [ -s "$entry" ] || return 0
  local icon exec_name
  icon=$(sed -n 's/^Icon=//p' "$entry")
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  if [ -z "$icon" ] || [ -z "$(find "$stage$1/icons/hicolor" -name "$icon.*" -size +0)" ]; then
    echo "no icon named '$icon'"; status=1
  fi
  if [ "$exec_name" != "$2" ]; then echo "the entry starts $exec_name"; status=1; fi
}

# finish <message>: fails the check if anything was missing, else says so.
finish() {
  [ $status -eq 0 ] || exit $status
  echo "$1"
}
