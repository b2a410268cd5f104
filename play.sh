#!/usr/bin/env bash
# Builds the game with its sample content and starts it. Without a display it runs the game
# under Xvfb for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVAK_TESTS=OFF -DMORVAK_BENCH=OFF >/dev/null
cmake --build build/release
cd build/release/content

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./morvak "$@"
fi

shot="$(pwd)/screenshot.png"
echo "No display: running the game under Xvfb for a few seconds."
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 MORVAK_HEADLESS=1 ./morvak "$@" &
game=$!
sleep "${MORVAK_PLAY_SECONDS:-8}"
DISPLAY=$display import -window root "$shot" && echo "Screenshot saved to $shot"
kill $game 2>/dev/null || true
wait $game 2>/dev/null || true
