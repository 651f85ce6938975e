#!/usr/bin/env bash
# Includes between the pipeline's stage folders point one way:
#   job -> page -> colour, halftone, delivery -> stream -> options -> platform
# Each folder below may include its own headers and those of the folders named
# after it; any other include of a pipeline header fails the check, with the
# line that makes it. The platform layer includes no pipeline header.
set -euo pipefail
root=${1:?usage: check_layers.sh source-folder}

declare -A allowed=(
  [options]="options"
  [stream]="stream options"
  [colour]="colour stream options"
  [halftone]="halftone stream options"
  [delivery]="delivery stream options"
  [page]="page colour halftone stream options"
  [job]="job page colour halftone delivery stream options"
)

status=0
for folder in "${!allowed[@]}"; do
  dir=$root/pipeline/$folder
  [[ -d $dir ]] || { echo "missing stage folder pipeline/$folder"; status=1; continue; }
  while IFS= read -r hit; do
    stage=$(sed -E 's#.*"pipeline/([a-z_]+)/.*#\1#' <<<"$hit")
    if [[ " ${allowed[$folder]} " != *" $stage "* ]]; then
      echo "pipeline/$folder may not include pipeline/$stage: $hit"
      status=1
    fi
  done < <(grep -HnE '#include "pipeline/' "$dir"/*.h "$dir"/*.cpp 2>/dev/null || true)
done

# A source file straight in pipeline/ belongs to no stage.
shopt -s nullglob
stray=("$root"/pipeline/*.h "$root"/pipeline/*.cpp)
if ((${#stray[@]})); then
  echo "pipeline/ holds source files outside the stage folders: ${stray[*]}"
  status=1
fi
if grep -HnE '#include "pipeline/' "$root"/platform/*.h "$root"/platform/*.cpp 2>/dev/null; then
  echo "the platform layer includes pipeline headers (above)"
  status=1
fi
exit $status
