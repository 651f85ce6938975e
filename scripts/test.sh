#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit
# tests and the print-server tests (under a private cupsd) in the normal build;
# the unit tests again, and every parser's fuzz target for a short run, in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer; the
# threaded tests (page pipeline, preview worker, links and ports) under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# Many tests wait on time-outs and peers; twice as many as the cores keep them busy.
tests=$((jobs * 2))
# LLVM's linker links the large test and sanitizer programs three times as fast.
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lld[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build -L unit -j "$tests" --output-on-failure --timeout 300
VEMRA_FILTER=build/filter/VemraFilter VEMRA_PPD=build/filter/Vemra.ppd VEMRA_DRIVER_DIR="$PWD/build/driver/" \
  tests/cups/with-cupsd.sh ctest --test-dir build -L cups --output-on-failure --timeout 300

# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer runs
# the unit tests again and every parser's fuzz target (libFuzzer; the libraries
# carry its coverage hooks); only the libraries, where the tests spend their
# time, are optimised, which keeps the build short. Each fuzz target replays
# its committed cases and runs its own count of inputs from a fixed seed
# (tests/fuzz/CMakeLists.txt), so the step gives the same verdict on every run
# and machine; a finding fails the step and is left in
# build-asan/tests/fuzz/findings/.
cmake -S . -B build-asan -G Ninja "${lld[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DVEMRA_LIBRARY_OPTIONS=-O1 -DVEMRA_FUZZ=ON -DVEMRA_FUZZ_SECONDS=0 \
  -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF
cmake --build build-asan -j "$jobs" --target all fuzz_targets
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit -j "$tests" --output-on-failure --timeout 600
# The fuzz runs go on beside the ThreadSanitizer build.
ctest --test-dir build-asan -L fuzz -j "$jobs" --output-on-failure > build-asan/fuzz.log 2>&1 &
fuzz=$!
trap 'kill "$fuzz" 2>/dev/null || true' EXIT

# Everything that runs on worker threads, under ThreadSanitizer: whole pages
# on 1, 2 and 8 threads (the back stage that halftones and sends a band while
# the next one is coloured), the line maker, the colour bands and the
# halftoning bands by plane and by group; the viewer's preview worker; the
# network and USB links, the job client and the control channel against the
# printer emulator's serving threads and against misbehaving peers; host names
# resolved on a thread of their own; the firmware update's transfer and the
# printer log's fetch on threads of their own while the window's thread goes
# on with its queue.
cmake -S . -B build-tsan -G Ninja "${lld[@]}" -DCMAKE_BUILD_TYPE=Debug -DVEMRA_TSAN=ON \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF
cmake --build build-tsan -j "$jobs" --target pipeline_page_tests pipeline_colour_tests pipeline_halftone_tests driver_data \
  viewer_worker_tests comm_tests platform_tests firmup_tests mainte_tests
fuzzed=0
wait "$fuzz" || fuzzed=$?
trap - EXIT
cat build-asan/fuzz.log
[ "$fuzzed" -eq 0 ] || { echo "a fuzz target failed (findings in build-asan/tests/fuzz/findings/)"; exit 1; }
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$tests" --output-on-failure --timeout 600 \
  -R '^(PagePipeline|LineMaker|ColourChain|Halftoning|EveryType/HalftonePage|PreviewWorkerTest|FirmUpWizardTest|LogPagesTest)\.'
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$tests" --output-on-failure --timeout 600 \
  -R '^([A-Za-z]+/)?(NetworkConnector|NetworkPort|LibusbBackend|UsbCommunicator|UsbLink|JobClientOverNetwork|JobClientReading|JobPortFault|ControlFrame|ControlReplyParse|ControlRequests|NetworkControlClient|ControlPortFault|JobPortPeer|ControlPortPeer|HostLookup|HostResolver|HostNamePrinter|IcmpEcho|TcpConnection)\.'
