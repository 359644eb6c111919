#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up (scripts/setup.sh --tests) and runs every test: a short run of each fuzz
# target, the package check (the .deb installed into a clean Debian 12 root, as root
# only; RZ_SKIP_PACKAGE_CHECK=1 skips it) beside the whole suite once more under
# AddressSanitizer + UndefinedBehaviorSanitizer (RZ_SKIP_SANITIZER=1 skips it), then
# the unit and end-to-end tests against the virtual client and the window's tests
# offscreen (CTest), whose summary comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

echo "== short fuzz runs"
scripts/fuzz.sh 15

# The package check waits mostly on the network and on dpkg: it runs in the background
# beside the sanitizer build, and its lines are printed when both are done.
package_status=0
package_log=$(mktemp)
package_pid=
if [ "${RZ_SKIP_PACKAGE_CHECK:-0}" = 1 ]; then
  echo "skipped (RZ_SKIP_PACKAGE_CHECK=1)" >"$package_log"
elif [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root" >"$package_log"
else
  scripts/package-check.sh build >"$package_log" 2>&1 &
  package_pid=$!
fi

echo "== sanitizer run (ASan + UBSan, whole suite)"
sanitizer_status=0
if [ "${RZ_SKIP_SANITIZER:-0}" = 1 ]; then
  echo "skipped (RZ_SKIP_SANITIZER=1)"
else
  # Failures are reported again after the main run, so that its summary stays last.
  scripts/sanitize.sh asan || sanitizer_status=$?
fi

echo "== package check"
# A failed check still lets the tests run; the exit status reports it afterwards.
if [ -n "$package_pid" ]; then wait "$package_pid" || package_status=$?; fi
cat "$package_log"
rm -f "$package_log"

echo "== tests"
# Most tests wait on a paced line or a timeout: eight per core keep two cores about a
# third busy (RZ_TEST_JOBS to change).
ctest --test-dir build --output-on-failure -j "${RZ_TEST_JOBS:-$((8 * $(nproc)))}" --timeout 600
if [ "$package_status" -ne 0 ]; then
  echo "package check failed (status $package_status)" >&2
  exit "$package_status"
fi
if [ "$sanitizer_status" -ne 0 ]; then
  echo "sanitizer run failed (status $sanitizer_status): see '== sanitizer run' above" >&2
  exit "$sanitizer_status"
fi
