#!/usr/bin/env bash
# Installs what RUDAZEZU2 needs on Debian 12 (skipping what is there), then builds it
# into ./build. Safe to run again: it only does what is missing or out of date.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git lld
  libgtest-dev libgmock-dev libbenchmark-dev libserialport-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev
  # The English catalogues: msgfmt/xgettext (po/en.po) and lrelease/lupdate (the window's .ts).
  gettext qt6-l10n-tools python3
  clang libclang-rt-14-dev
  xvfb xauth fonts-noto-cjk
  # Qt's own dialogs (file dialogs, the buttons of questions) in Japanese.
  qt6-translations-l10n
  # Outside references the tests check us against: MAME's floptool reads D88 files,
  # appstreamcli validates the software-centre metadata.
  mame-tools appstream
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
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

echo "== building into ./build"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
