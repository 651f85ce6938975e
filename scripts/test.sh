#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit
# tests, the print-server tests under a private cupsd, and the unit tests once
# more in a build with AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded tests (page pipeline, links and ports) under ThreadSanitizer, and
# every parser's fuzz target for a short run.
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
# halftoning bands by plane and by group; the viewer's preview worker; the
# network and USB links, the job client and the control channel against the
# printer emulator's serving threads.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMRA_TSAN=ON \
  -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF
cmake --build build-tsan -j "$jobs" --target pipeline_page_tests pipeline_colour_tests pipeline_halftone_tests driver_data \
  viewer_worker_tests comm_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 600 \
  -R '^(PagePipeline|LineMaker|ColourChain|Halftoning|EveryType/HalftonePage|PreviewWorkerTest)\.'
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 600 \
  -R '^([A-Za-z]+/)?(NetworkConnector|NetworkPort|LibusbBackend|UsbCommunicator|UsbLink|JobClientOverNetwork|JobClientReading|JobPortFault|ControlFrame|ControlReplyParse|ControlRequests|NetworkControlClient|ControlPortFault)\.'

# Every parser's fuzz target (clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer) runs VEMRA_FUZZ_SECONDS (30 unless set) from its
# seeds and its committed cases; a finding fails the step and is left in
# build-fuzz/tests/fuzz/findings/. The runs are timed, not counted, so eight go
# side by side whatever the number of cores: the step takes three rounds of
# VEMRA_FUZZ_SECONDS.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVEMRA_FUZZ=ON -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF \
  -DVEMRA_FUZZ_SECONDS="${VEMRA_FUZZ_SECONDS:-30}"
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
ctest --test-dir build-fuzz -L fuzz -j 8 --output-on-failure
