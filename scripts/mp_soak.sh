#!/usr/bin/env bash
# Soak of the multiplayer code: mpbot hosts the sample map and seven mpbot clients walk left
# and right in its start room for MINUTES minutes (default 30), all built with LeakSanitizer
# in build/soak. Every minute it prints the resident memory of the host and of each bot; at the
# end, each program's leak report.
#   scripts/mp_soak.sh [MINUTES]
set -euo pipefail
minutes=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/soak
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=leak -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=leak" >/dev/null
cmake --build "$build" --target mpbot content >/dev/null
mpbot=$build/tools/mpbot
content=$build/content

work=$(mktemp -d /tmp/morvak_soak.XXXXXX)
echo "soak: $minutes minutes in $work"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MORVAK_MP_PORT=$port MORVAK_HEADLESS=1 LSAN_OPTIONS=detect_leaks=1:exitcode=23

folder() {
  mkdir -p "$work/$1"
  for d in data image mask sound config_default.cfg; do
    [ -e "$content/$d" ] && ln -s "$content/$d" "$work/$1/$d"
  done
  return 0
}

# The bots play this many frames (60 a second), the host a little longer.
frames=$((minutes * 3600))
folder host
for i in 1 2 3 4 5 6 7; do
  folder "c$i"
  (cd "$work/c$i" && "$mpbot" --make-save "S$i" --unique-id $((7000 + i)) --slot 0 >out.txt 2>&1)
  # Walking: two seconds right, two seconds left, over and over.
  : >"$work/c$i/walk.txt"
  for ((f = 0; f < frames; f += 240)); do
    echo "$f $((f + 120)) right" >>"$work/c$i/walk.txt"
    echo "$((f + 120)) $((f + 240)) left" >>"$work/c$i/walk.txt"
  done
done

(cd "$work/host" && exec "$mpbot" --host data/mapa.dat --frames $((frames + 1800)) >out.txt 2>&1) &
pids=($!)
names=(host)
sleep 2
for i in 1 2 3 4 5 6 7; do
  (cd "$work/c$i" && exec "$mpbot" --join 127.0.0.1 --slot 0 --script walk.txt --frames $frames \
    --wait-players 6 >out.txt 2>&1) &
  pids+=($!)
  names+=("c$i")
done

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo "-"; }
for ((m = 1; m <= minutes; m++)); do
  sleep 60
  line="minute $m:"
  for k in "${!pids[@]}"; do line+=" ${names[$k]} $(rss "${pids[$k]}") kB"; done
  echo "$line"
done

status=0
for k in "${!pids[@]}"; do
  if ! wait "${pids[$k]}"; then status=1; fi
done
echo "leak reports:"
for n in "${names[@]}"; do
  if grep -q "LeakSanitizer" "$work/$n/out.txt"; then
    echo "== $n"
    grep -A12 "ERROR: LeakSanitizer" "$work/$n/out.txt" | head -40
    grep "SUMMARY" "$work/$n/out.txt" || true
  else
    echo "== $n: no leak"
  fi
done
tail -1 "$work/host/out.txt" || true
exit $status
