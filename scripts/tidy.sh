#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy (configuration in .clang-tidy, tests/.clang-tidy) over our own
# sources: log/ link/ jobs/ image/ cli/ sim/ ui/ ui/tools/, the tests (tests/, ui/tests/
# and their support folders) and bench/. The window's generated moc files are left out, and so
# is fuzz/, which only the clang fuzz build compiles.
# Uses ./build/compile_commands.json, configuring ./build first if it is missing.
# Exit status 0 only when clang-tidy reports nothing.
# Usage: scripts/tidy.sh [-j N] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=$(nproc)
if [ "${1:-}" = "-j" ]; then jobs=$2; shift 2; fi

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "clang-tidy not found (apt-get install clang-tidy-14)" >&2; exit 1; }

if [ ! -f build/compile_commands.json ]; then
  cmake --preset default >/dev/null
fi
# The window's sources and tests include moc output and the resource file; generate them.
autogen=$(ninja -C build -t targets all 2>/dev/null | grep -oE '^[A-Za-z0-9_.-]+_autogen' | sort -u || true)
if [ -n "$autogen" ]; then
  # shellcheck disable=SC2086  # one word per target
  cmake --build build --target $autogen >/dev/null 2>&1 || true
fi

files=("$@")
if ((${#files[@]} == 0)); then
  for d in log link jobs image cli sim ui ui/tools tests tests/support ui/tests ui/tests/support bench; do
    for f in "$d"/*.cpp; do [ -e "$f" ] && files+=("$root/$f"); done
  done
fi

log=$(mktemp)
commands=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$commands"' EXIT
# The test programs' precompiled header is GCC's, which clang cannot read: each file is
# checked with its own includes instead.
sed -E 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##' build/compile_commands.json >"$commands/compile_commands.json"
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} "$tidy" -p "$commands" --quiet {} >"$log" 2>&1 || true
# Our diagnostics only. The static analyzer follows calls into Qt's headers and ends
# some paths there (QTimer::singleShot's functor object deletes itself after firing,
# which it takes for a leak); a finding located in a system header is not ours. Our
# headers are reached through the layers' include roots (build/layers/NAME/...).
ours="^$root/(build/layers/[^/]+/)?(log|link|jobs|image|cli|sim|ui|tests|bench)/[^:]+:[0-9]+:[0-9]+: (warning|error):"
if grep -E "$ours" "$log" >/dev/null; then
  grep -E "$ours" -A3 "$log"
  echo "clang-tidy: $(grep -cE "$ours" "$log") findings" >&2
  exit 1
fi
echo "clang-tidy: clean (${#files[@]} files)"
