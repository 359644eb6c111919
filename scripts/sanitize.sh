#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds RUDAZEZU2 under a sanitizer and runs its tests.
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (./build-asan): the whole
#         suite, the window's tests included (offscreen).
#   tsan  ThreadSanitizer (./build-tsan): the whole suite as well, the window's tests
#         included: the log bridge, the job runner, the CLI's worker, the virtual
#         client and the window's receiver all run on threads there. Memory calls made
#         inside Debian's Qt (built without TSan) are ignored, see tsan.supp.
#   core  ASan + UBSan of the core and its tests only, without Qt (./build-asan-core):
#         the short run that scripts/test.sh does.
# Usage: scripts/sanitize.sh [asan|tsan|core] [extra ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
kind=${1:-asan}
shift || true
jobs=$(nproc)
# Most tests wait on a paced line or a timeout rather than the processor: six at a
# time per core keep the processors about 80 % busy under ASan (three: under 60 %)
# without starving those that watch the clock.
test_jobs=${RZ_TEST_JOBS:-$((6 * jobs))}

# Stop at the first report, with a full stack; leaks are faults too.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$root/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

case "$kind" in
  asan)
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    ctest --test-dir build-asan --output-on-failure -j "$test_jobs" --timeout 900 "$@"
    ;;
  core)
    cmake -S . -B build-asan-core -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON \
      -DRZ_BUILD_GUI=OFF -DRZ_BUILD_BENCH=OFF >/dev/null
    cmake --build build-asan-core -j "$jobs"
    ctest --test-dir build-asan-core --output-on-failure -j "$test_jobs" --timeout 900 "$@"
    ;;
  tsan)
    # With high mmap randomness (newer kernels) TSan-built programs may fail at start
    # ("unexpected memory mapping"); a fixed layout avoids that.
    run=()
    if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] && command -v setarch >/dev/null; then
      run=(setarch "$(uname -m)" -R)
    fi
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan -j "$jobs"
    # One per core: not measured with more under ThreadSanitizer's memory and time.
    "${run[@]}" ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 "$@"
    ;;
  *)
    echo "usage: scripts/sanitize.sh [asan|tsan|core] [ctest arguments...]" >&2
    exit 2
    ;;
esac
