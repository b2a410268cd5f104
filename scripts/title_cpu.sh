#!/bin/bash
# usage: scripts/title_cpu.sh [SECONDS] [BUILD]  -> the start-up time, then the cores and fps of
# the idle title (1280x1024 Xvfb, Mesa llvmpipe at its default thread count): the program of
# BUILD/content (default build/release, built by ./play.sh) starts in a fresh folder with English
# chosen (a later start), waits on the title 14 s (its intro) and logs SECONDS (default 8) more of
# frames (MORVAK_FRAME_TIME_LOG), read by scripts/frame_times.sh. BIN=FILE runs that program on
# BUILD's content (an older build, for side-by-side figures).
tree=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-8}; build=${2:-build/release}
c=$tree/$build/content
. $tree/scripts/xvfb.sh
startXvfb
freshPlayFolder $c
cd $dir
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 MORVAK_HEADLESS=1 MORVAK_FRAME_TIME_LOG=$dir/frames.txt ${BIN:-$c/morvak} >/dev/null 2>&1 &
pid=$!
for i in $(seq 400); do grep -q "title shown" log_initGame.txt 2>/dev/null && break; sleep 0.05; done
grep -o "title shown after [0-9]* ms" log_initGame.txt
sleep $((14 + secs))
kill $pid 2>/dev/null; wait $pid 2>/dev/null
# the frames of the first 15.5 s (the start and the intro) are left out
start=$(awk '$1=="frame"{w+=$4; if (w>15500) {print $2; exit}}' frames.txt)
$tree/scripts/frame_times.sh frames.txt $start
cd /; rm -rf $dir

