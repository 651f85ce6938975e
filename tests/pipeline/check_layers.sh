#!/usr/bin/env bash
# Includes between the pipeline's stage folders point one way:
#   job -> page -> colour, halftone, delivery -> stream -> options -> platform
# Each folder below may include its own headers and those of the folders named
# after it; any other include of a pipeline header fails the check, with the
# line that makes it. The public headers (include/vemra/) belong to the stage
# that declares them and follow the same rule, both in what a stage folder
# includes of them and in what they include of each other. The platform layer
# includes no pipeline header.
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

# The stage of each public header; the library's other families (print-file
# tools, printer records) are no stage's, and no stage folder includes them.
declare -A header_stage=(
  [api.h]=options [environment.h]=options [job_options.h]=options [print_info.h]=options
  [stream_types.h]=stream [layer_info.h]=stream [line_records.h]=stream
  [rgb_lut.h]=colour
  # The stream writers' exported functions name the halftoning type.
  [halftoning.h]=halftone [stream_writer.h]=halftone
  [delivery.h]=delivery
  [choke.h]=page [page_pipeline.h]=page [preview_image.h]=page
  [print_job.h]=job
)
declare -A outside_stages=([print_file_tools.h]=1 [qzbidi_records.h]=1)

status=0
# Every public header is placed: a new one must be given its stage.
for path in "$root"/include/vemra/*.h; do
  name=$(basename "$path")
  if [[ -z ${header_stage[$name]:-} && -z ${outside_stages[$name]:-} ]]; then
    echo "include/vemra/$name has no stage in check_layers.sh"
    status=1
  fi
done
# check_public_includes <who> <stage> <files...>: the public headers that the
# files include belong to that stage or one below it.
check_public_includes() {
  local who=$1 own=$2 hit included stage
  shift 2
  while IFS= read -r hit; do
    included=$(sed -E 's#.*"vemra/([a-z_0-9]+\.h)".*#\1#' <<<"$hit")
    stage=${header_stage[$included]:-outside}
    if [[ " ${allowed[$own]} " != *" $stage "* ]]; then
      echo "$who ($own) may not include vemra/$included ($stage): $hit"
      status=1
    fi
  done < <(grep -HnE '#include "vemra/' "$@" 2>/dev/null || true)
}

# A public header includes only headers of its own stage and those below it.
for name in "${!header_stage[@]}"; do
  path=$root/include/vemra/$name
  [[ -f $path ]] || { echo "missing public header include/vemra/$name"; status=1; continue; }
  check_public_includes "include/vemra/$name" "${header_stage[$name]}" "$path"
done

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
  check_public_includes "pipeline/$folder" "$folder" "$dir"/*.h "$dir"/*.cpp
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
