#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up, starts the virtual PC-8801 client and does the main job against
# it: reads its floppy into a D88 file, lists the file, writes the disk back, and
# lists and extracts the files on the disk.
# Output lands in ./demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

out=demo-out
mkdir -p "$out"
rm -f "$out/demo.D88" "$out/written-back.D88"
rm -rf "$out/files"
link="$out/pc8801.tty"

# The virtual client: built-in sample disk in drive 1, output paced at 38400 bit/s
# (fast replies), recording what is written back.
build/rudazezu2-sim --link "$link" --pace 19200 --record "$out/written-back.D88" >"$out/sim.log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "the virtual client did not start:" >&2; cat "$out/sim.log" >&2; exit 1; }

cli=(build/rudazezu2-cli)
echo
echo "== 1. read the floppy in drive 1 into $out/demo.D88"
"${cli[@]}" read "$out/demo.D88" --map --name DEMO --device "$link" --rate 19200 --fast --yes
echo
echo "== 2. list the disks in $out/demo.D88"
"${cli[@]}" list "$out/demo.D88"
echo
echo "== 3. write disk 1 back to the floppy in drive 1"
"${cli[@]}" write "$out/demo.D88" --disk 1 --verify --map --device "$link" --rate 19200 --fast --yes
echo
echo "== 4. the files on disk 1 of $out/demo.D88, all extracted into $out/files"
"${cli[@]}" files "$out/demo.D88"
"${cli[@]}" get "$out/demo.D88" --all "$out/files"
echo
echo "== 5. the BASIC program HELLO.BAS as text"
"${cli[@]}" get "$out/demo.D88" HELLO.BAS --text -o -
echo
echo "done: $out/demo.D88 (what the virtual client recorded: $out/written-back.D88)"
