#!/usr/bin/env bash
# Installs what is needed, builds the project and runs its main job on a
# sample: a private print server with our filter and PPD installed prints a
# sample design to a file-output queue; the print file and its preview image
# are left in the output folder (first argument, default ./demo-output).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

out=$(realpath -m "${1:-demo-output}")
mkdir -p "$out"
build/tools/sample-image/vemra-sample-image "$out/sample.png"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo -E"
export VEMRA_FILTER=build/filter/VemraFilter VEMRA_PPD=build/filter/Vemra.ppd VEMRA_DRIVER_DIR="$PWD/build/driver/"
export DEMO_OUT="$out"
$SUDO tests/cups/with-cupsd.sh bash -c '
  set -euo pipefail
  chmod 755 "$DEMO_OUT"; chmod 644 "$DEMO_OUT/sample.png"
  job=$(lp -d Vemra_FileOutput -t "Vemra demo" -o PageSize=14x16 -o QoInk=WhiteColor -o QoResolution=1212dpi \
        "$DEMO_OUT/sample.png" | sed -E "s/.*-([0-9]+) .*/\1/")
  file="$VEMRA_CACHE_DIR/$job.qovm"
  for _ in $(seq 600); do
    [ -f "$file" ] && [ "$(stat -c %a "$file")" = 777 ] && break
    sleep 0.2
  done
  if [ ! -f "$file" ]; then
    echo "demo: the job did not make a print file; the print server said:" >&2
    grep -E "^E " "$VEMRA_CUPSD_ROOT/log/error_log" | tail -5 >&2
    exit 1
  fi
  cp "$file" "$DEMO_OUT/sample.qovm"
'
build/tools/print-file-preview/vemra-preview "$out/sample.qovm" "$out/sample-preview.png"
echo
echo "Printed $out/sample.png through the print system (queue Vemra_FileOutput):"
echo "  print file:    $out/sample.qovm ($(stat -c %s "$out/sample.qovm") bytes)"
echo "  preview image: $out/sample-preview.png"
