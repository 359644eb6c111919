#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: scripts/setup.sh [--tests]
# Installs what RUDAZEZU2 needs on Debian 12 (skipping what is there), then builds it
# into ./build. Without --tests: only what building and running the programs needs
# (scripts/demo.sh); the tests and benchmarks are built only when their libraries are
# already there. With --tests (scripts/test.sh): also everything the tests use, and
# the tests and benchmarks are built. Safe to run again: it only does what is missing
# or out of date.
set -euo pipefail
cd "$(dirname "$0")/.."
with_tests=0
case ${1:-} in
  --tests) with_tests=1 ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

program_packages=(
  build-essential cmake ninja-build pkg-config git
  libserialport-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev
  # The English catalogues: msgfmt (po/en.po) and lrelease (the window's .ts).
  gettext qt6-l10n-tools
  # Our PC-8801 client is assembled with pasmo; the emulated PC-8801 that runs it in
  # the tests and the demo has libz80ex for its Z80.
  pasmo libz80ex-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # lld links the many test programs faster; clang and its runtimes build the fuzzers.
  lld clang libclang-rt-14-dev
  # The window's tests and screenshots: an X server and the Japanese font.
  xvfb xauth fonts-noto-cjk
  # Qt's own dialogs (file dialogs, the buttons of questions) in Japanese.
  qt6-translations-l10n
  # Outside references the tests check us against: MAME's floptool reads D88 files,
  # appstreamcli validates the software-centre metadata; the package check's tools.
  mame-tools appstream lintian desktop-file-utils debootstrap
  # update-translations.sh: xgettext and lupdate come with gettext and qt6-l10n-tools.
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
packages=("${program_packages[@]}")
((with_tests)) && packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if ((${#missing[@]})); then
  echo "== installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests and benchmarks need GoogleTest and Google Benchmark: with --tests they are
# built; without, they are left out only while their libraries are missing.
options=()
if ((with_tests)); then
  options=(-DRZ_BUILD_TESTS=ON -DRZ_BUILD_BENCH=ON)
else
  for p in libgtest-dev libgmock-dev libbenchmark-dev; do
    installed "$p" || { options=(-DRZ_BUILD_TESTS=OFF -DRZ_BUILD_BENCH=OFF); break; }
  done
fi
echo "== building into ./build"
# Whether lld is there is asked again: it may have come with the test tools.
cmake --preset default -URZ_HAVE_LLD "${options[@]}" >/dev/null
cmake --build --preset default -j "$(nproc)"
