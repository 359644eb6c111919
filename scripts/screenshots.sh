#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pictures of the window for the documentation. Starts the virtual client, runs the
# real window under Xvfb through a disk read and a write-back of that disk with
# verification (the program rudazezu2-screenshots, the window with a script of its
# own, drives it), and saves
# main_window_job.png, main_window_done.png, track_map.png (the map after the read,
# with a cell's tooltip), verify.png (after the verified write-back),
# settings_dialog.png and disk_list.png into docs/screenshots/, and
# main_window_job_en.png (the window in English).
#   scripts/screenshots.sh [build-folder]     (default: build-ui, then build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
if [[ -z "$build" ]]; then
  for b in "$root/build-ui" "$root/build"; do [[ -x "$b/ui/rudazezu2-screenshots" ]] && build=$b && break; done
fi
[[ -n "$build" && -x "$build/ui/rudazezu2-screenshots" && -x "$build/rudazezu2-sim" ]] ||
  { echo "build rudazezu2-screenshots first (cmake --build <dir> --target rudazezu2-screenshots)" >&2; exit 1; }
out=$root/docs/screenshots
mkdir -p "$out"

tmp=$(mktemp -d)
sim=""
cleanup() { [[ -n "$sim" ]] && kill "$sim" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

# A paced client, so that the job lasts long enough to be photographed.
"$build/rudazezu2-sim" --pace 19200 --track-ms 40 >"$tmp/sim.out" 2>&1 &
sim=$!
device=""
for _ in $(seq 100); do
  device=$(sed -n 's/^device: //p' "$tmp/sim.out")
  [[ -n "$device" ]] && break
  sleep 0.1
done
[[ -n "$device" ]] || { cat "$tmp/sim.out" >&2; exit 1; }

# The window keeps its INI file beside its executable: run a copy in the scratch folder.
mkdir -p "$tmp/bin" "$tmp/work"
cp "$build/ui/rudazezu2-screenshots" "$tmp/bin/"
write_ini() {  # write_ini LANGUAGE WORK-FOLDER
cat >"$tmp/bin/RUDAZEZU2.INI" <<INI
[COMMON]
MODE=2
VERBOSE=0
LANGUAGE=$1
[PARAMETER]
BAUDRATE=1
PORT=0
FAST=1
[WINDOW]
LEFT=40
TOP=30
WIDTH=560
HEIGHT=520
[FOLDER]
OUTPUT=$2
[PORTS]
COM1=$device
INI
}

write_ini 0 "$tmp/work/"
xvfb-run -a -s "-screen 0 1024x768x24" "$tmp/bin/rudazezu2-screenshots" "$out"
# The same job in English (the 言語 setting): its first picture is
# main_window_job_en.png.
mkdir -p "$tmp/work-en" "$tmp/en"
write_ini 1 "$tmp/work-en/"
xvfb-run -a -s "-screen 0 1024x768x24" "$tmp/bin/rudazezu2-screenshots" "$tmp/en"
cp "$tmp/en/main_window_job.png" "$out/main_window_job_en.png"
ls -l "$out"
