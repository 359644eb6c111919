#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Soak under a poor line: consecutive read and write-back jobs of rudazezu2-cli
against rudazezu2-sim with seeded, random fault injection, checking the D88 file
after every job.

Jobs alternate: odd jobs read the source disk and append it to the soak file, even
jobs write a randomly chosen complete disk of the soak file back onto a blank
floppy (the client records what arrives). After each job:
  - read that ended 0: the new last disk is complete and its sector records are
    byte-identical to the source's; the disks before it are untouched;
  - read that failed: the file holds the earlier disks unchanged, and anything
    behind them is one disk still marked unfinished;
  - write-back that ended 0: the floppy holds exactly the disk's sector records;
  - write-back: the file is unchanged, whatever the outcome;
  - the exit status is 0 exactly when the job's result is complete.

With --line-retries R the jobs get past line failures inside the disk; the figures
then count the recoveries (tracks asked for again, new handshakes) from the jobs'
closing lines, and the completions that are byte-exact by kind.

Usage: scripts/soak.py [--jobs N] [--seed S] [--bin DIR] [--work DIR] [--char-rate R]
                       [--line-retries R] [--pace RATE] ...
Standard library only.
"""
import argparse
import json
import math
import os
import random
import re
import signal
import struct
import subprocess
import sys
import time

HEADER = 688
UNFINISHED = 0xDEADD13C
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---------------------------------------------------------------------- D88 files

def sector_record(c, h, r, n, count, density, data, status=0, deleted=0):
    return struct.pack("<4BHBBB5xH", c, h, r, n, count, density, deleted, status, len(data)) + data


def build_disk(tracks, name=b"SOAK", media=0x00):
    """tracks: {t: [record bytes...]}; 84 track entries (2D)."""
    body = b""
    table = [0] * 164
    for t in range(84):
        recs = tracks.get(t)
        if not recs:
            continue
        table[t] = HEADER + len(body)
        body += b"".join(recs)
    size = HEADER + len(body)
    header = name.ljust(17, b"\0")[:17] + bytes(9) + bytes([0, media]) + struct.pack("<I", size)
    header += struct.pack("<164I", *table)
    assert len(header) == HEADER
    return header + body


def make_source_disk(rng):
    """A small 2D disk that exercises the paths a real one does: random data (raw
    replies), filled sectors (compressible replies and payloads), a single-density
    track, a track of 1024-byte sectors; most tracks unformatted."""
    tracks = {}
    for t in range(14):
        c, h = t // 2, t % 2
        recs = []
        if t == 2:  # single density, 16 x 128
            for r in range(1, 17):
                recs.append(sector_record(c, h, r, 0, 16, 0x40, bytes([0xE5]) * 128))
        elif t == 12:  # 5 x 1024
            for r in range(1, 6):
                recs.append(sector_record(c, h, r, 3, 5, 0x00, rng.randbytes(1024)))
        else:
            for r in range(1, 17):
                data = rng.randbytes(256) if (t + r) % 3 else bytes([(t * 16 + r) & 0xFF]) * 256
                recs.append(sector_record(c, h, r, 1, 16, 0x00, data))
        tracks[t] = recs
    return build_disk(tracks)


def blank_disk():
    return build_disk({}, name=b"BLANK")


def disk_size(buf, off):
    if off + 32 > len(buf):
        return 0
    return struct.unpack_from("<I", buf, off + 28)[0]


def walk(buf):
    """Complete disks as (offset, size), and what ended the chain."""
    disks, off = [], 0
    while off < len(buf):
        size = disk_size(buf, off)
        if size == UNFINISHED:
            return disks, "unfinished", off
        if size == 0 or size > 0x400000:
            return disks, "damaged", off
        disks.append((off, size))
        off += size
    return disks, "end", off


def track_records(disk):
    """Per track: the list of (16-byte header, data) records, by the track table."""
    table = struct.unpack_from("<164I", disk, 32)
    out = {}
    for t, entry in enumerate(table):
        if entry == 0:
            continue
        recs, at = [], entry
        while True:
            if at + 16 > len(disk):
                recs.append(("cut", at))
                break
            head = disk[at:at + 16]
            count = struct.unpack_from("<H", head, 4)[0]
            size = struct.unpack_from("<H", head, 14)[0]
            recs.append((head, disk[at + 16:at + 16 + size]))
            at += 16 + size
            if len(recs) >= max(count, 1) or len(recs) >= 64:
                break
        out[t] = recs
    return out


def records_differ(a, b):
    """None when the sector records of two disks are byte-identical, else a text."""
    ra, rb = track_records(a), track_records(b)
    if sorted(ra) != sorted(rb):
        return "formatted tracks differ: %s vs %s" % (sorted(ra), sorted(rb))
    for t in ra:
        if ra[t] != rb[t]:
            return "track %d differs" % t
    return None


# ---------------------------------------------------------------------- faults

class FaultPlan:
    """Per-job faults drawn from a seeded generator at per-occurrence rates."""

    def __init__(self, args):
        self.char_rate = args.char_rate        # per character the client sends
        self.noise_rate = args.noise_rate      # per packet the client sends
        self.noack_rate = args.noack_rate      # per command
        self.refuse_rate = args.refuse_rate    # per command
        self.stall_rate = args.stall_rate      # per command
        self.hangup_rate = args.hangup_rate    # per command

    @staticmethod
    def positions(rng, rate, horizon):
        # Bernoulli per occurrence, drawn as geometric gaps.
        out, k = [], 0
        if rate <= 0:
            return out
        while True:
            k += int(math.log(1.0 - rng.random()) / math.log(1.0 - rate)) + 1
            if k > horizon:
                return out
            out.append(k)

    def draw(self, rng, chars, packets, commands):
        faults = []
        for k in self.positions(rng, self.char_rate, chars):
            faults.append("%s@%d" % ("drop" if rng.random() < 0.25 else "corrupt", k))
        for k in self.positions(rng, self.noise_rate, packets):
            faults.append("noise@%d" % k)
        for k in self.positions(rng, self.noack_rate, commands):
            faults.append("noack@%d" % k)
        for k in self.positions(rng, self.refuse_rate, commands):
            faults.append("refuse@%d" % k)
        for k in self.positions(rng, self.stall_rate, commands):
            faults.append("stall@%d:%d" % (k, rng.choice([300, 800, 1500, 3000])))
        for k in self.positions(rng, self.hangup_rate, commands):
            faults.append("hangup@%d" % k)
        return faults


# ---------------------------------------------------------------------- jobs

RECOVERY_LINE = re.compile(r"回線エラーからの回復 (\d+) 回\(要求し直し (\d+), 接続し直し (\d+)\)")


def recoveries(out):
    """(tracks asked for again, new handshakes) from a job's closing line."""
    m = RECOVERY_LINE.search(out)
    return (int(m.group(2)), int(m.group(3))) if m else (0, 0)


class Sim:
    def __init__(self, sim_bin, work, disk_file, faults, record=None, pace=0):
        self.link = os.path.join(work, "line")
        self.log = os.path.join(work, "sim.log")
        args = [sim_bin, "--link", self.link, "--disk", disk_file, "--verbose"]
        if pace:
            args += ["--pace", str(pace)]
        if record:
            args += ["--record", record]
        for f in faults:
            args += ["--fault", f]
        if os.path.lexists(self.link):
            os.unlink(self.link)
        self.err = open(self.log, "w")
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.err, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("device:"):
            raise RuntimeError("rudazezu2-sim did not start: %r" % line)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.err.close()
        stats = {}
        with open(self.log, errors="replace") as f:
            text = f.read()
        for line in text.splitlines():
            if line.startswith("stats:"):
                for part in line[6:].split(","):
                    words = part.split()
                    stats[" ".join(words[:-1])] = int(words[-1])
        stats["hangups"] = text.count("hang-up at command")
        stats["stalls"] = text.count("stall ")
        stats["noacks"] = text.count("no acknowledgement for command")
        stats["refusals"] = text.count("refused")
        return stats


def run_cli(cli_bin, args, timeout, scratch):
    """Runs the CLI under /usr/bin/time, so that its memory figure is its own (a child
    of this script would start with the script's pages counted). Returns (exit
    status, seconds, user+sys CPU seconds, max RSS KiB, output)."""
    timing = os.path.join(scratch, "time.txt")
    t0 = time.monotonic()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M %U %S", "-o", timing, cli_bin] + args,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
        code = proc.returncode
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        code = -999
    secs = time.monotonic() - t0
    rss, cpu = 0, 0.0
    try:
        with open(timing) as f:
            fields = f.read().split()[-3:]
        rss, cpu = int(fields[0]), float(fields[1]) + float(fields[2])
    except (OSError, ValueError, IndexError):
        pass
    return code, secs, cpu, rss, out.decode("utf-8", "replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--jobs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work", default="/tmp/rz-soak")
    ap.add_argument("--char-rate", type=float, default=1e-5)
    ap.add_argument("--noise-rate", type=float, default=2e-3)
    ap.add_argument("--noack-rate", type=float, default=1e-3)
    ap.add_argument("--refuse-rate", type=float, default=5e-4)
    ap.add_argument("--stall-rate", type=float, default=2e-3)
    ap.add_argument("--hangup-rate", type=float, default=2e-4)
    ap.add_argument("--job-timeout", type=float, default=300)
    ap.add_argument("--line-retries", type=int, default=0,
                    help="attempts a track may take after a line failure (the jobs' --line-retries)")
    ap.add_argument("--pace", type=int, default=0, help="the client's line pacing in bit/s (0: none)")
    ap.add_argument("--report", default=None, help="write the figures as JSON here")
    args = ap.parse_args()

    cli_bin = os.path.join(args.bin, "rudazezu2-cli")
    sim_bin = os.path.join(args.bin, "rudazezu2-sim")
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(args.seed)
    plan = FaultPlan(args)

    source = make_source_disk(random.Random(args.seed + 1))
    source_file = os.path.join(args.work, "source.d88")
    blank_file = os.path.join(args.work, "blank.d88")
    soak_file = os.path.join(args.work, "soak.d88")
    record_file = os.path.join(args.work, "floppy.d88")
    with open(source_file, "wb") as f:
        f.write(source)
    with open(blank_file, "wb") as f:
        f.write(blank_disk())
    if os.path.exists(soak_file):
        os.unlink(soak_file)

    # What one session sends, to place the faults inside it: a read sends its
    # replies (about 8/7 of the disk's bytes plus framing); a write-back mostly
    # acknowledgements.
    read_chars = int(len(source) * 8 / 7 * 1.05) + 2000
    tracks = 84

    totals = dict(jobs=0, reads=0, writes=0, completed=0, stopped=0, faults_planned=0,
                  faults_injected=0, faults_in_completed=0, completed_with_faults=0,
                  hangs=0, violations=0, bytes_lost=0, bad_packets=0,
                  reads_exact=0, writes_exact=0, rerequests=0, handshakes=0)
    samples = []
    violations = []
    line = "--device"
    t_start = time.monotonic()

    for job in range(1, args.jobs + 1):
        reading = job % 2 == 1
        before = open(soak_file, "rb").read() if os.path.exists(soak_file) else b""
        disks_before, end_before, _ = walk(before)
        if not reading and not disks_before:
            reading = True  # nothing to write back yet
        if reading:
            faults = plan.draw(rng, read_chars, 2 * tracks + 10, tracks + 5)
            sim = Sim(sim_bin, args.work, source_file, faults, pace=args.pace)
            cli_args = ["read", soak_file, "--name", "SOAK%03d" % job, "--yes"]
        else:
            pick = rng.randrange(len(disks_before))
            if os.path.exists(record_file):
                os.unlink(record_file)
            faults = plan.draw(rng, 4000, 2 * tracks + 10, 2 * tracks + 10)
            sim = Sim(sim_bin, args.work, blank_file, faults, record=record_file, pace=args.pace)
            cli_args = ["write", soak_file, "--disk", str(pick + 1), "--yes"]
        if args.line_retries:
            cli_args += ["--line-retries", str(args.line_retries)]
        code, secs, cpu, rss, out = run_cli(cli_bin, cli_args + [line, sim.link], args.job_timeout, args.work)
        asked_again, new_handshakes = recoveries(out)
        totals["rerequests"] += asked_again
        totals["handshakes"] += new_handshakes
        stats = sim.stop()
        after = open(soak_file, "rb").read() if os.path.exists(soak_file) else b""
        disks_after, end_after, end_off = walk(after)

        problems = []
        if code == -999:
            problems.append("the job did not end within %ds" % args.job_timeout)
            totals["hangs"] += 1
        if reading:
            totals["reads"] += 1
            kept = sum(s for _, s in disks_before)
            if after[:kept] != before[:kept]:
                problems.append("earlier disks changed")
                totals["bytes_lost"] += sum(1 for a, b in zip(after[:kept], before[:kept]) if a != b)
            if len(after) < kept:
                problems.append("file shortened below its complete disks")
                totals["bytes_lost"] += kept - len(after)
            if code == 0:
                if len(disks_after) != len(disks_before) + 1 or end_after != "end":
                    problems.append("exit 0 but no new complete disk (%d -> %d, %s)"
                                    % (len(disks_before), len(disks_after), end_after))
                else:
                    off, size = disks_after[-1]
                    diff = records_differ(after[off:off + size], source)
                    if diff:
                        problems.append("new disk differs from its source: " + diff)
                        totals["bytes_lost"] += abs(size - len(source)) or 1
                    else:
                        totals["reads_exact"] += 1
            else:
                if len(disks_after) != len(disks_before):
                    problems.append("failed (exit %d) but the file gained a complete disk" % code)
                if end_after == "damaged":
                    problems.append("failed and left a damaged chain")
                if end_after == "unfinished" and end_off != kept:
                    problems.append("unfinished disk not behind the complete ones")
                if len(after) > kept and end_after != "unfinished":
                    problems.append("bytes behind the complete disks but no unfinished marker")
        else:
            totals["writes"] += 1
            if after != before:
                problems.append("write-back changed the file")
                totals["bytes_lost"] += 1
            if code == 0:
                off, size = disks_before[pick]
                floppy = open(record_file, "rb").read() if os.path.exists(record_file) else b""
                diff = records_differ(floppy, before[off:off + size]) if floppy else "nothing recorded"
                if diff:
                    problems.append("floppy differs from disk %d: %s" % (pick + 1, diff))
                    totals["bytes_lost"] += 1
                else:
                    totals["writes_exact"] += 1
        if code not in (0, 1, -999):
            problems.append("unexpected exit status %d" % code)

        injected = stats.get("faults", 0)
        totals["jobs"] += 1
        totals["faults_planned"] += len(faults)
        totals["faults_injected"] += injected
        totals["bad_packets"] += stats.get("bad packets", 0)
        if code == 0:
            totals["completed"] += 1
            totals["faults_in_completed"] += injected
            if injected:
                totals["completed_with_faults"] += 1
        else:
            totals["stopped"] += 1
        if code != 0:
            # What ended a job that did not complete, for a look afterwards.
            with open(os.path.join(args.work, "job%03d.out" % job), "w") as f:
                f.write("faults: %s\n%s" % (" ".join(faults), out))
        if problems:
            totals["violations"] += 1
            violations.append({"job": job, "kind": "read" if reading else "write", "exit": code,
                               "faults": faults, "problems": problems, "output": out[-2000:]})
        samples.append({"job": job, "kind": "read" if reading else "write", "exit": code,
                        "seconds": round(secs, 2), "cpu": round(cpu, 3), "maxrss_kib": rss,
                        "faults": injected, "rerequests": asked_again, "handshakes": new_handshakes})
        print("job %3d %-5s exit %4d %6.1fs cpu %.2fs rss %6d KiB faults %2d/%-2d recov %d+%d %s"
              % (job, "read" if reading else "write", code, secs, cpu, rss, injected, len(faults),
                 asked_again, new_handshakes, "; ".join(problems) if problems else "ok"), flush=True)

    elapsed = time.monotonic() - t_start
    reads = [s for s in samples if s["kind"] == "read"]
    writes = [s for s in samples if s["kind"] == "write"]

    def spread(rows, key):
        vals = [r[key] for r in rows]
        if not vals:
            return None
        half = max(1, len(vals) // 2)
        return {"min": min(vals), "max": max(vals),
                "first_half_mean": round(sum(vals[:half]) / half, 3),
                "second_half_mean": round(sum(vals[half:]) / max(1, len(vals) - half), 3)}

    report = {
        "seed": args.seed,
        "line_retries": args.line_retries,
        "pace": args.pace,
        "rates": {"char": args.char_rate, "noise_per_packet": args.noise_rate,
                  "noack_per_command": args.noack_rate, "refuse_per_command": args.refuse_rate,
                  "stall_per_command": args.stall_rate, "hangup_per_command": args.hangup_rate},
        "totals": totals,
        "elapsed_s": round(elapsed, 1),
        "read_cpu_s": spread(reads, "cpu"), "read_maxrss_kib": spread(reads, "maxrss_kib"),
        "write_cpu_s": spread(writes, "cpu"), "write_maxrss_kib": spread(writes, "maxrss_kib"),
        "read_seconds": spread(reads, "seconds"), "write_seconds": spread(writes, "seconds"),
        "file_bytes": os.path.getsize(soak_file) if os.path.exists(soak_file) else 0,
        "violations": violations,
    }
    print(json.dumps({k: v for k, v in report.items() if k != "violations"}, indent=1))
    for v in violations:
        print("VIOLATION job %d (%s, exit %d): %s" % (v["job"], v["kind"], v["exit"], "; ".join(v["problems"])))
    if args.report:
        with open(args.report, "w") as f:
            json.dump({"samples": samples, **report}, f, indent=1)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
