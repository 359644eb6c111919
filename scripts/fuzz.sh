#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang (ASan + UBSan) into ./build-fuzz and runs
# each for the given number of seconds (default 60) on its checked-in corpus, as many
# at a time as there are cores.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

if [ ! -f fuzz/CMakeLists.txt ]; then
  echo "no fuzz targets yet"
  exit 0
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
# Only the targets: the command line and the programs are not fuzzed.
log=$(mktemp)
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "building the fuzz targets failed" >&2
  exit 1
fi
rm -f "$log"

# One target per core at a time; each one's lines are printed together when it ends.
run_target() {
  local t=$1 corpus=fuzz/corpus/${1%_fuzz} work status=0
  work=$(mktemp -d)
  local seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  # New inputs go to a scratch folder so the checked-in corpus stays small.
  build-fuzz/fuzz/"$t" -max_total_time="$seconds" -print_final_stats=1 "$work" "${seeds[@]}" >"$work.log" 2>&1 || status=$?
  {
    echo "-- $t: ${seconds}s"
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY' "$work.log" || true
    [ "$status" -eq 0 ] || { tail -n 40 "$work.log"; echo "$t failed (exit $status)"; }
  } >"$work.out"
  rm -f "$work.log"
  rm -rf "$work"
  cat "$work.out"
  rm -f "$work.out"
  return "$status"
}
slots=$(nproc)
pids=()
names=()
failed=0
for t in "${targets[@]}"; do
  if ((${#pids[@]} >= slots)); then
    wait "${pids[0]}" || { echo "${names[0]} failed" >&2; failed=1; }
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
  run_target "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "${names[$i]} failed" >&2; failed=1; }
done
exit "$failed"
