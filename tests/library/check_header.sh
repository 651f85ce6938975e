#!/usr/bin/env bash
# Compiles one public header on its own as strict C99, the way a C client
# includes it.
set -euo pipefail
compiler=$1
include_dir=$2
header=$3
printf '#include "%s"\ntypedef int header_compiles_alone;\n' "$header" |
  "$compiler" -std=c99 -pedantic -Wall -Wextra -Werror -fsyntax-only -I"$include_dir" -x c -
