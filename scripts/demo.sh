#!/usr/bin/env bash
# Installs what is needed, builds the project and runs its main job on a
# sample: what the pipeline has so far, shown as a newcomer would try it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
echo "libVemraApi exports:"
nm -D --defined-only build/library/libVemraApi.so | awk '{print "  " $3}'
