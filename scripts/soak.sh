#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak under a poor line: 200 read and write-back jobs of rudazezu2-cli against
# rudazezu2-sim with seeded random faults, checking the D88 file after every job.
# Builds the two programs (RZ_BIN, default ./build; RZ_NO_BUILD=1 skips), then runs
# scripts/soak.py at low priority with the given options (see --help).
# Usage: scripts/soak.sh [--jobs N] [--seed S] [--char-rate R] [--report FILE.json] ...
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${RZ_BIN:-build}
if [ -z "${RZ_NO_BUILD:-}" ]; then
  [ -f "$bin/build.ninja" ] || cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bin" --target rudazezu2-cli rudazezu2-sim >/dev/null
fi
exec nice -n 10 python3 scripts/soak.py --bin "$bin" "$@"
