#!/usr/bin/env bash
# Compares the dynamic symbols that the built library defines with the export
# list, and refuses any exported C++ name.
set -euo pipefail
library=$1
list=$2
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | sort -u)
names=$(grep -v -E '^\s*(#|$)' "$list" | sed 's/\s//g' || true)
expected=$(sort -u <<<"$names")
duplicates=$(sort <<<"$names" | uniq -d)
status=0
if [ -n "$duplicates" ]; then
  echo "listed more than once:"; echo "$duplicates"; status=1
fi
if cpp=$(grep '^_Z' <<<"$actual"); then
  echo "C++ names exported:"; echo "$cpp"; status=1
fi
extra=$(comm -23 <(echo "$actual") <(echo "$expected"))
missing=$(comm -13 <(echo "$actual") <(echo "$expected"))
[ -z "$extra" ] || { echo "exported but not listed:"; echo "$extra"; status=1; }
[ -z "$missing" ] || { echo "listed but not exported:"; echo "$missing"; status=1; }
[ $status -eq 0 ] && echo "exports match the list ($(grep -c . <<<"$expected") names)"
exit $status
