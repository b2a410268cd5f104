#!/usr/bin/env bash
# Builds the game with its sample content and starts it. Without a display it runs the game
# under Xvfb for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/xvfb.sh
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVAK_TESTS=OFF -DMORVAK_BENCH=OFF >/dev/null
cmake --build build/release
cd build/release/content

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./morvak "$@"
fi

shot="$(pwd)/screenshot.png"
echo "No display: running the game under Xvfb for a few seconds."
startXvfb
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 MORVAK_HEADLESS=1 ./morvak "$@" &
game=$!
sleep "${MORVAK_PLAY_SECONDS:-8}"
DISPLAY=$display import -window root "$shot" && echo "Screenshot saved to $shot"
kill $game 2>/dev/null || true
wait $game 2>/dev/null || true
