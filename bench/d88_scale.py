#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Scale of files: `rudazezu2-cli list` on a D88 file of many disks, and reading one
more disk into it (the append walk passes every disk before it).

Makes FILE with N full-size 2D disks (84 tracks x 16 x 256 bytes, about 350 KB
each), then times:
  - `rudazezu2-cli list FILE` (the disk list), several runs;
  - `rudazezu2-cli read` of a one-track disk from rudazezu2-sim, appended to FILE
    and, for comparison, to an empty file: the difference is the walk.
Usage: bench/d88_scale.py [--disks 500] [--bin build] [--work /tmp/rz-scale] [--runs 5]
Standard library only.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from soak import build_disk, sector_record, walk  # noqa: E402


def full_disk(index):
    tracks = {}
    for t in range(84):
        data = bytes([(index + t) & 0xFF]) * 256
        tracks[t] = [sector_record(t // 2, t % 2, r, 1, 16, 0x00, data) for r in range(1, 17)]
    return build_disk(tracks, name=b"DISK%03d" % index)


def timed_lines(args):
    """Runs a command; returns (seconds, exit status, [(seconds since start, line)])."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    lines = []
    for raw in proc.stdout:
        lines.append((time.perf_counter() - t0, raw.decode("utf-8", "replace").rstrip()))
    code = proc.wait()
    return time.perf_counter() - t0, code, lines


def walk_seconds(lines):
    """From the line before the append walk's "disk index" line to that line: the
    walk (and the file's opening), an upper bound."""
    for i, (t, text) in enumerate(lines):
        if text.startswith("disk index") and i > 0:
            return t - lines[i - 1][0]
    return None


def timed(args):
    t0 = time.perf_counter()
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return time.perf_counter() - t0, proc.returncode, proc.stdout.decode("utf-8", "replace")


class Sim:
    def __init__(self, sim_bin, link, disk_file):
        if os.path.lexists(link):
            os.unlink(link)
        self.proc = subprocess.Popen([sim_bin, "--link", link, "--disk", disk_file],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if not self.proc.stdout.readline().startswith("device:"):
            raise RuntimeError("rudazezu2-sim did not start")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--disks", type=int, default=500)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work", default="/tmp/rz-scale")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    cli = os.path.join(args.bin, "rudazezu2-cli")
    sim_bin = os.path.join(args.bin, "rudazezu2-sim")
    os.makedirs(args.work, exist_ok=True)

    big = os.path.join(args.work, "many.d88")
    t0 = time.perf_counter()
    with open(big, "wb") as f:
        for i in range(args.disks):
            f.write(full_disk(i))
    size = os.path.getsize(big)
    print("made %s: %d disks, %.1f MB in %.1fs" % (big, args.disks, size / 1e6, time.perf_counter() - t0))

    # One formatted track, so that the reading itself is short.
    small = os.path.join(args.work, "one_track.d88")
    with open(small, "wb") as f:
        f.write(build_disk({0: [sector_record(0, 0, r, 1, 16, 0x00, bytes([r]) * 256) for r in range(1, 17)]},
                           name=b"SMALL"))

    list_times = []
    for _ in range(args.runs):
        secs, code, out = timed([cli, "list", big])
        if code != 0:
            print(out)
            return 1
        list_times.append(secs)
    rows = sum(1 for line in out.splitlines() if line.strip()[:1].isdigit())
    print("list: %d rows; median %.3fs, min %.3fs, max %.3fs over %d runs"
          % (rows, statistics.median(list_times), min(list_times), max(list_times), args.runs))

    link = os.path.join(args.work, "line")
    results = {}
    for label, target in (("empty file", os.path.join(args.work, "empty.d88")), ("%d disks" % args.disks, big)):
        times, walks = [], []
        for run in range(args.runs):
            if label == "empty file" and os.path.exists(target):
                os.unlink(target)
            sim = Sim(sim_bin, link, small)
            secs, code, lines = timed_lines([cli, "read", target, "--yes", "--verbose", "--device", link,
                                             "--name", "APPEND%d" % run])
            sim.stop()
            if code != 0:
                print("\n".join(text for _, text in lines))
                return 1
            times.append(secs)
            w = walk_seconds(lines)
            if w is not None:
                walks.append(w)
        results[label] = times
        print("read one track into %s: median %.3fs, min %.3fs, max %.3fs over %d runs"
              % (label, statistics.median(times), min(times), max(times), args.runs))
        if walks:
            print("  append walk (connection line to the walk's line): median %.4fs, max %.4fs"
                  % (statistics.median(walks), max(walks)))
    with open(big, "rb") as f:
        disks, end, _ = walk(f.read())
    print("file now: %d complete disks, chain end: %s" % (len(disks), end))
    walk_cost = statistics.median(results["%d disks" % args.disks]) - statistics.median(results["empty file"])
    print("append walk cost (median difference): %.3fs" % walk_cost)
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
