#!/usr/bin/env bash
# Keeps every core busy, for checking that the tests hold on a loaded machine:
#   scripts/cpu_load.sh start [N]   starts N spinning processes (default: one per core)
#   scripts/cpu_load.sh stop        stops the ones this script started
#   scripts/cpu_load.sh status      says how many run
# The spinners' process ids are kept in build/cpu_load.pids; stop ends only those.
set -euo pipefail
cd "$(dirname "$0")/.."
pids="build/cpu_load.pids"
mkdir -p build

running() {
  local n=0
  if [ -f "$pids" ]; then
    while read -r pid; do
      [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && n=$((n + 1))
    done < "$pids"
  fi
  echo "$n"
}

case "${1:-}" in
  start)
    if [ "$(running)" -gt 0 ]; then
      echo "already running: $(running) spinning processes (scripts/cpu_load.sh stop first)" >&2
      exit 1
    fi
    count="${2:-$(nproc)}"
    : > "$pids"
    for _ in $(seq 1 "$count"); do
      # A shell loop with no work but itself: one core each, at normal priority.
      nohup bash -c 'while :; do :; done' >/dev/null 2>&1 &
      echo $! >> "$pids"
    done
    echo "started $count spinning processes (ids in $pids)"
    ;;
  stop)
    if [ -f "$pids" ]; then
      while read -r pid; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
      done < "$pids"
      rm -f "$pids"
    fi
    echo "stopped"
    ;;
  status)
    echo "$(running) spinning processes"
    ;;
  *)
    echo "usage: $0 start [N] | stop | status" >&2
    exit 2
    ;;
esac
