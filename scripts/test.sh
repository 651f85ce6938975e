#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit
# tests, the print-server tests under a private cupsd, and the unit tests once
# more in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build -L unit -j "$jobs" --output-on-failure --timeout 300
tests/cups/with-cupsd.sh ctest --test-dir build -L cups --output-on-failure --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEMRA_SANITIZE=ON \
  -DVEMRA_BUILD_BENCH=OFF -DVEMRA_BUILD_APPS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure --timeout 600
