#!/usr/bin/env bash
# Builds the fuzzing set (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build/fuzz and runs every harness side by side for SECONDS seconds (default 60) on the seeds
# its entry makes from the sample content plus the corpus earlier runs kept. Prints, per
# harness, its executions and findings, then "N passed, N failed"; the status is 1 when a
# harness found something. Findings (the reproducing inputs) land in build/fuzz/findings/.
# Names after SECONDS run only those harnesses (scripts/fuzz.sh 600 save_headers boss_map). The
# harnesses run at a low priority (nice 10) so that the machine stays usable meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
chosen=("$@")

# What the fuzz build needs on top of scripts/setup.sh: clang and its fuzzer runtime.
PACKAGES=(clang libclang-rt-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif command -v sudo >/dev/null 2>&1; then SUDO=(sudo); else
    echo "error: the packages ${missing[*]} are missing and neither root nor sudo is available to install them." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq || { echo "error: apt-get update failed" >&2; exit 1; }
  "${SUDO[@]}" apt-get install -y -qq "${missing[@]}" || { echo "error: apt-get install failed" >&2; exit 1; }
fi
./scripts/setup.sh

build="$PWD/build/fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVAK_FUZZ=ON \
  -DMORVAK_TESTS=OFF -DMORVAK_BENCH=OFF >/dev/null
cmake --build "$build"

read -r -a harnesses < "$build/fuzz/harnesses.txt"
if [ ${#chosen[@]} -gt 0 ]; then
  for h in "${chosen[@]}"; do
    [[ " ${harnesses[*]} " == *" $h "* ]] || { echo "error: no harness $h (see $build/fuzz/harnesses.txt)" >&2; exit 2; }
  done
  harnesses=("${chosen[@]}")
fi
run="$build/run"
rm -rf "$run"
mkdir -p "$run"
export MORVAK_HEADLESS=1
for h in "${harnesses[@]}"; do
  mkdir -p "$build/seeds/$h" "$build/corpus/$h" "$build/findings/$h"
  MORVAK_FUZZ_SEEDS="$build/seeds/$h" "$build/fuzz/fuzz_$h" >/dev/null 2>&1 || true
done

echo "Fuzzing ${#harnesses[@]} harnesses for $seconds seconds each, side by side"
pids=()
for h in "${harnesses[@]}"; do
  # A hang is an input that runs for a minute: on a busy machine a sound input can stall for a
  # few seconds, and a first unit takes the harness's start with it.
  nice -n 10 "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=60 -report_slow_units=60 -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$build/findings/$h/" "$build/corpus/$h" "$build/seeds/$h" >"$run/$h.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

passed=0
failed=0
for h in "${harnesses[@]}"; do
  log="$run/$h.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  # A unit reported slow is a note of the fuzzer's, not a finding: a hang ends in a timeout.
  findings=$(find "$build/findings/$h" -type f -newer "$run" -not -name 'slow-unit-*' | wc -l)
  if grep -qE '^==[0-9]+==ERROR|runtime error:|deadly signal|ERROR: libFuzzer' "$log" || [ "$findings" -gt 0 ]; then
    failed=$((failed + 1))
    echo "$h: ${runs:-0} executions, FINDING ($findings input(s) in build/fuzz/findings/$h; log $log)"
    grep -m3 -E '^==[0-9]+==ERROR|runtime error:|reached the fatal path|filling up|SUMMARY' "$log" | sed 's/^/    /' || true
  else
    passed=$((passed + 1))
    echo "$h: ${runs:-0} executions, no finding"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
