#!/usr/bin/env bash
# Builds the game with its sample content and starts it. Without a display it runs the game
# under Xvfb for a few seconds and saves a screenshot.
#
# ./play.sh --lan starts two programs side by side, as two players on one network would, each
# in a per-user folder of its own (build/release/lan/host and build/release/lan/client, beside
# the linked content): in one, Multiplayer, Host a game, a slot and a name, Built-in maps and
# "Chapter 1" (data/map_1.dat); in the other, Multiplayer, Join, the address 127.0.0.1, a slot
# and a name. Without a display the two-program tests play that sequence under Xvfb (both
# players walk; then the host leaves and the client is told) and save screenshots of the windows.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/xvfb.sh

lan=0
if [ "${1:-}" = "--lan" ]; then
  lan=1
  shift
fi
displayShown=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then displayShown=1; fi

./scripts/setup.sh
if [ $lan = 1 ] && [ $displayShown = 0 ]; then
  # The two-program test steers both windows; it is built beside the game.
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVAK_TESTS=ON -DMORVAK_BENCH=OFF >/dev/null
  cmake --build build/release --target morvak content test_program
else
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVAK_TESTS=OFF -DMORVAK_BENCH=OFF >/dev/null
  cmake --build build/release
fi

if [ $lan = 1 ]; then
  lanDir="$(pwd)/build/release/lan"
  if [ $displayShown = 1 ]; then
    content="$(pwd)/build/release/content"
    for player in host client; do
      mkdir -p "$lanDir/$player"
      for folder in data image mask sound voices; do
        [ -e "$content/$folder" ] && ln -sfn "$content/$folder" "$lanDir/$player/$folder"
      done
    done
    echo "Two programs: host a game in one (Multiplayer, Host a game), join 127.0.0.1 in the other (Multiplayer, Join)."
    (cd "$lanDir/host" && exec "$content/morvak" "$@") &
    host=$!
    (cd "$lanDir/client" && exec "$content/morvak" "$@") &
    client=$!
    wait $host $client || true
    exit 0
  fi
  echo "No display: two programs under Xvfb, one hosting data/map_1.dat, the other joining 127.0.0.1."
  startXvfb
  mkdir -p "$lanDir"
  status=0
  DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 MORVAK_HEADLESS=1 MORVAK_LAN_FOLDER="$lanDir" \
    build/release/tests/test_program --gtest_filter='LanOnScreen.*' || status=$?
  for shot in lan_host lan_client lan_client_ended; do
    if [ -f "$lanDir/$shot.ppm" ]; then
      if command -v convert >/dev/null && convert "$lanDir/$shot.ppm" "$lanDir/$shot.png"; then
        rm -f "$lanDir/$shot.ppm"
        echo "Screenshot saved to $lanDir/$shot.png"
      else
        echo "Screenshot saved to $lanDir/$shot.ppm"
      fi
    fi
  done
  exit $status
fi

cd build/release/content
if [ $displayShown = 1 ]; then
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
