#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and runs every test: a short run of each fuzz
# target, then the unit and end-to-end tests against the virtual client and the
# window's tests offscreen (CTest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "== short fuzz runs"
scripts/fuzz.sh 15

echo "== tests"
ctest --test-dir build --output-on-failure -j 2 --timeout 600
