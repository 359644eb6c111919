#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up, starts the virtual PC-8801 client and does the main job against
# it: reads its floppy into a D88 file, lists the file, writes the disk back, and
# lists and extracts the files on the disk; then reads the same floppy through our own
# client in the emulated PC-8801.
# Output lands in ./demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

out=demo-out
mkdir -p "$out"
rm -f "$out/demo.D88" "$out/written-back.D88" "$out/emulated.D88"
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

# The same read against the emulated PC-8801 running our own client: the floppy just
# read goes into its drive 1, mode 0 uploads pelko2.bas to its BASIC, then the read.
if [ -x build/rudazezu2-pc88 ]; then
  echo
  echo "== 6. the same read against the emulated PC-8801 with our own client, into $out/emulated.D88"
  pc88_link="$out/pc88.tty"
  build/rudazezu2-pc88 --link "$pc88_link" --disk "$out/demo.D88" --rate 9600 >"$out/pc88.log" 2>&1 &
  pc88=$!
  trap 'kill $sim $pc88 2>/dev/null || true; wait $sim $pc88 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -e "$pc88_link" ] && break; sleep 0.1; done
  "${cli[@]}" upload-client --device "$pc88_link" --rate 9600 --yes
  "${cli[@]}" read "$out/emulated.D88" --map --name EMULATED --device "$pc88_link" --rate 9600 --yes
else
  echo
  echo "(rudazezu2-pc88 was not built: libz80ex is missing; the emulated PC-8801 step is left out)"
fi
echo
echo "done: $out/demo.D88 (what the virtual client recorded: $out/written-back.D88)"
