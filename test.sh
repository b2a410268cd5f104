#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test through CTest;
# window tests run under an Xvfb started and stopped here.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/xvfb.sh
./scripts/setup.sh
# Every include of game/ runs downward (the tiers in DEVELOPERS.md); fails in a second, before the build.
./scripts/check_includes.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVAK_SANITIZE=ON >/dev/null
cmake --build build/test

startXvfb
export DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 MORVAK_HEADLESS=1
# Many window tests run at once: keep each software renderer to a few threads.
export LP_NUM_THREADS=2
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
cd build/test
ctest --output-on-failure -j "$(nproc)" --timeout 300
