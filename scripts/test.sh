#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit
# tests, the print-server tests under a private cupsd, and the unit tests once
# more in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# page pipeline's threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build -L unit -j "$jobs" --output-on-failure --timeout 300
VEMRA_FILTER=build/filter/VemraFilter VEMRA_PPD=build/filter/Vemra.ppd VEMRA_DRIVER_DIR="$PWD/build/driver/" \
  tests/cups/with-cupsd.sh ctest --test-dir build -L cups --output-on-failure --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEMRA_SANITIZE=ON \
  -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure --timeout 600

# Everything that runs on worker threads, under ThreadSanitizer: whole pages
# on 1, 2 and 8 threads (the back stage that halftones and sends a band while
# the next one is coloured), the line maker, the colour bands and the
# halftoning bands by plane and by group; the viewer's preview worker.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMRA_TSAN=ON \
  -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF
cmake --build build-tsan -j "$jobs" --target pipeline_page_tests pipeline_colour_tests pipeline_halftone_tests driver_data \
  viewer_worker_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 600 \
  -R '^(PagePipeline|LineMaker|ColourChain|Halftoning|EveryType/HalftonePage|PreviewWorkerTest)\.'
