#!/bin/bash
# usage: scripts/room_fps.sh [SECONDS] [BUILD]  -> fps and cores in a room, by default the nest
# room (13, 7, 0) (1280x1024 Xvfb, Mesa llvmpipe at its default thread count).
# Steps: the program of BUILD/content (default build/release, built by ./play.sh) starts in a
# fresh folder with English chosen (no first run); Return on the title's Single player, Return on the first free
# slot, Return on New game, the name "brom" and Return, Return on the last page: a new game,
# which MORVAK_TEST_START begins in the nest room by its left wall. Once the game runs, 3 s pass
# (the room's first frames), then SECONDS (default 20) of frames are logged (MORVAK_FRAME_TIME_LOG)
# and read by scripts/frame_times.sh. The body stands still; the nest grows its rats (5, 10, 15 s).
# Options (environment): BIN=FILE runs that program (an older build, for side-by-side figures)
# on BUILD's content; START="rx ry rz x y" starts elsewhere; PERF=FILE records a perf profile of
# the measured seconds; SHOT=FILE saves a screenshot (ImageMagick import) at the end; ERR=FILE
# keeps the program's stderr. The keys go to the window through tools/sendkeys (built here into
# BUILD on the first run).
tree=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-20}; build=${2:-build/release}
c=$tree/$build/content
sendkeys=$tree/$build/sendkeys
if [ ! -x "$sendkeys" ]; then cc -O2 -o "$sendkeys" "$tree/tools/sendkeys/sendkeys.c" -lX11 || exit 1; fi
. $tree/scripts/xvfb.sh
startXvfb
freshPlayFolder $c
cd $dir
export DISPLAY=$display
LIBGL_ALWAYS_SOFTWARE=1 MORVAK_HEADLESS=1 MORVAK_FRONT_LOG=1 MORVAK_TEST_START="${START:-13 7 0 100 480}" \
  MORVAK_FRAME_TIME_LOG=$dir/frames.txt ${BIN:-$c/morvak} >/dev/null 2>"${ERR:-/dev/null}" &
pid=$!
last() { tail -n1 log_front.txt 2>/dev/null; }
# waitFront SECONDS WORD... : until the front log's last line holds every word
waitFront() {
  local t=$1; shift
  for i in $(seq $((t * 20))); do
    local l; l=$(last); local ok=1
    for w in "$@"; do case " $l " in *" $w "*) ;; *) ok=0 ;; esac; done
    [ $ok = 1 ] && return 0
    sleep 0.05
  done
  echo "stuck waiting for $*: $(last)" >&2; return 1
}
# press KEY WORD... : the key, again every 3 s until the front log holds the words
press() {
  local k=$1; shift
  for n in 1 2 3 4; do $sendkeys $k:300; waitFront 3 "$@" 2>/dev/null && return 0; done
  echo "stuck after $k waiting for $*: $(last)" >&2; return 1
}
fail() { kill $pid 2>/dev/null; wait $pid 2>/dev/null; cd /; rm -rf $dir; exit 1; }
waitFront 60 active 1 || fail
waitFront 10 title 7 || fail
press Return 504 || fail
press Return 505 || fail
press Return "popup 2" || fail
$sendkeys b r o m
press Return 528 || fail
press Return active 0 || fail
sleep 3
first=$(awk '$1=="frame"{n=$2} END{print n+1}' frames.txt)
if [ -n "$PERF" ]; then perf record -F 499 -g -o "$PERF" -p $pid -- sleep $secs >/dev/null 2>&1; else sleep $secs; fi
if [ -n "$SHOT" ]; then import -window root "$SHOT"; fi
kill $pid 2>/dev/null; wait $pid 2>/dev/null
$tree/scripts/frame_times.sh frames.txt $first
[ -n "$SHOT" ] && cp frames.txt $SHOT.frames.txt
cd /; rm -rf $dir
