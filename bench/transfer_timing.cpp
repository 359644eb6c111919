// SPDX-License-Identifier: MIT
// End-to-end transfer timings against the virtual client pacing the line at the
// nominal rate in both directions: full 2D and 2HD reads (with and without fast
// replies), their write-backs and ROM sets. For each run: the wall time, the
// characters on the line each way, the time the line itself needs for them, the
// ratio, the time that is neither line nor the client's rate switch (the PC's own
// share: turnaround, encoding, file writes), and the CPU time of the PC's thread.
//
//   transfer_timing [--only NAME[,NAME...]] [--rate R] [--hd-layout 26x256|8x1024]
//                   [--contents mixed|random|empty] [--list]
//
// A full 2HD read without fast replies takes several minutes: run subsets in
// separate processes when time matters (each one mostly sleeps).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_sector.h"
#include "image/file_io.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_writeback.h"
#include "jobs/rom_reception.h"
#include "log/log_bridge.h"
#include "link/peer_link.h"
#include "sim/virtual_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers every prompt with OK and keeps the log quiet; counts lines for a sanity look.
class QuietReceiver : public rz::LogReceiver {
 public:
  void Deliver(rz::LogKind kind, const std::string& text) override {
    if (kind == rz::LogKind::Line || kind == rz::LogKind::Progress) last = text;
    if (kind == rz::LogKind::Line) ++lines;
  }
  rz::Answer Ask(const std::string&) override { return rz::Answer::Ok; }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error box: %s\n", text.c_str()); }
  void JobEnded() override {}
  int lines = 0;
  std::string last;
};

// Deterministic bytes (xorshift), so every run sends the same disk.
struct Random {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

enum class Contents { Mixed, Random, Empty };

// Sector contents. Mixed: each sector independently 40% BASIC-like text, 30%
// code-like bytes (common Z80 opcodes and operands), 30% formatted-empty (0xE5).
void FillSector(std::vector<uint8_t>& out, int size, Contents contents, Random& rnd) {
  static const char* const kWords[] = {"PRINT", "GOTO",  "GOSUB", "IF",    "THEN",  "FOR",    "NEXT", "INPUT",
                                       "LOCATE", "COLOR", "DATA",  "READ",  "A$",    "X=X+1", "CLS",  "LINE",
                                       "\"HELLO\"", "RETURN", "END", "DIM", "CHR$(27)", "I", "J", "100"};
  static const uint8_t kOps[] = {0x3E, 0x21, 0x11, 0x01, 0xCD, 0xC9, 0xC3, 0x7E, 0x77, 0x23, 0x2B, 0x18,
                                 0x20, 0x28, 0x10, 0xE5, 0xD5, 0xC5, 0xE1, 0xD1, 0xC1, 0xFE, 0xB7, 0xAF};
  const uint32_t pick = rnd.Next() % 10;
  const Contents kind = contents != Contents::Mixed ? contents
                        : pick < 4                  ? Contents::Mixed  // text
                        : pick < 7                  ? Contents::Random
                                                    : Contents::Empty;
  const size_t start = out.size();
  if (kind == Contents::Empty) {
    out.insert(out.end(), static_cast<size_t>(size), 0xE5);
  } else if (kind == Contents::Mixed) {
    int line = static_cast<int>(rnd.Next() % 60000);
    while (out.size() < start + static_cast<size_t>(size)) {
      std::string text = std::to_string(line) + " ";
      const int n = 3 + static_cast<int>(rnd.Next() % 6);
      for (int i = 0; i < n; ++i) text += std::string(kWords[rnd.Next() % std::size(kWords)]) + (i + 1 < n ? " " : "");
      text += "\r\n";
      line += 10;
      for (char c : text) out.push_back(static_cast<uint8_t>(c));
    }
    out.resize(start + static_cast<size_t>(size));
  } else if (contents == Contents::Random) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(rnd.Next()));
  } else {
    for (int i = 0; i < size; ++i) {
      const uint32_t v = rnd.Next();
      out.push_back((v & 1) ? kOps[(v >> 1) % std::size(kOps)] : static_cast<uint8_t>(v >> 8));
    }
  }
}

// One D88 disk: `tracks` tracks of `sectors` MFM sectors of 128 << n bytes.
std::vector<uint8_t> MakeDisk(uint8_t mediaByte, int tracks, int sectors, int n, Contents contents) {
  std::vector<uint8_t> d(rz::kDiskHeaderSize, 0);
  std::memcpy(d.data(), "BENCH", 5);
  d[rz::kDiskMediaOffset] = mediaByte;
  Random rnd{0x2D2DBEEFu};
  const int size = rz::SectorSizeOfN(n);
  for (int t = 0; t < tracks; ++t) {
    rz::PutLe32(&d[rz::kTrackTableOffset + 4 * static_cast<size_t>(t)], static_cast<uint32_t>(d.size()));
    std::vector<rz::D88Sector> track(static_cast<size_t>(sectors));
    for (int r = 1; r <= sectors; ++r) {
      rz::D88Sector& s = track[static_cast<size_t>(r - 1)];
      s.c = static_cast<uint8_t>(t / 2);
      s.h = static_cast<uint8_t>(t % 2);
      s.r = static_cast<uint8_t>(r);
      s.n = static_cast<uint8_t>(n);
      FillSector(s.data, size, contents, rnd);
    }
    rz::AppendTrackRecords(d, track);
  }
  rz::PutLe32(&d[rz::kDiskSizeOffset], static_cast<uint32_t>(d.size()));
  return d;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Figures {
  std::string name;
  bool ok = false;
  double wall = 0;       // s, the operation alone (after the handshake)
  long clientChars = 0;  // client -> PC
  long fastChars = 0;    // of those, at twice the rate
  long pcChars = 0;      // PC -> client
  double lineTime = 0;   // s the line needs for all of them
  double switchWait = 0; // s the client spends on rate switches (fixed wait only)
  double cpu = 0;        // s CPU of the PC's thread
};

struct Setup {
  int rate = 19200;
  int hdSectors = 26;
  int hdN = 1;
  Contents contents = Contents::Mixed;
  std::string dir;
};

// Runs `op` on this thread against a client with `options`, after connecting.
Figures Measure(const std::string& name, rz::sim::SimOptions options, const Setup& setup, bool fast,
                const std::function<bool(rz::PeerLink&)>& op) {
  Figures f;
  f.name = name;
  options.paceRate = setup.rate;
  options.paceIncoming = true;
  rz::sim::VirtualClient client(options);
  if (!client.Start()) {
    std::fprintf(stderr, "%s: the virtual client did not start\n", name.c_str());
    return f;
  }
  rz::PeerLink link;
  if (link.Connect(1, setup.rate, fast, client.devicePath()) != 0) {
    std::fprintf(stderr, "%s: no connection\n", name.c_str());
    return f;
  }
  const rz::sim::SimStats before = client.stats();
  const double cpu0 = ThreadCpuSeconds();
  const auto t0 = Clock::now();
  f.ok = op(link);
  const auto t1 = Clock::now();
  f.cpu = ThreadCpuSeconds() - cpu0;
  // The client has answered the last command before the operation returned.
  const rz::sim::SimStats after = client.stats();
  link.Disconnect();
  f.wall = std::chrono::duration<double>(t1 - t0).count();
  f.clientChars = after.charsSent - before.charsSent;
  f.fastChars = after.fastCharsSent - before.fastCharsSent;
  f.pcChars = after.charsReceived - before.charsReceived;
  const double cps = setup.rate / 10.0;
  f.lineTime = static_cast<double>(f.clientChars - f.fastChars + f.pcChars) / cps +
               static_cast<double>(f.fastChars) / (2 * cps);
  f.switchWait = (after.fastRepliesSent - before.fastRepliesSent) * options.rateSwitchMillis / 1000.0;
  return f;
}

void PrintHeader() {
  std::printf("| run | done | time s | chars client→PC (fast) | chars PC→client | line time s | ratio | "
              "rate-switch wait s | PC share | PC CPU s | CPU %% |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
}

void PrintRow(const Figures& f) {
  const double pcShare = f.wall - f.lineTime - f.switchWait;
  std::printf("| %s | %s | %.1f | %ld (%ld) | %ld | %.1f | %.3f | %.1f | %.2f s = %.2f%% | %.2f | %.2f%% |\n",
              f.name.c_str(), f.ok ? "yes" : "NO", f.wall, f.clientChars, f.fastChars, f.pcChars, f.lineTime,
              f.wall / f.lineTime, f.switchWait, pcShare, 100.0 * pcShare / f.wall, f.cpu, 100.0 * f.cpu / f.wall);
  std::fflush(stdout);
}

struct Run {
  const char* name;
  std::function<Figures(const Setup&)> run;
};

Figures ReadDisk(const char* name, std::vector<uint8_t> disk, const Setup& setup, bool fast) {
  rz::sim::SimOptions o;
  o.drives[0].disk = std::move(disk);
  const std::string path = setup.dir + "/" + name + ".d88";
  std::remove(path.c_str());
  return Measure(name, o, setup, fast, [&](rz::PeerLink& link) {
    rz::FileIO file(path, rz::FileIO::OpenAlways);
    if (!file.IsOpen()) return false;
    rz::LocateDisk(file, 99999);
    return ReceiveDiskImage(link, 0, -1, file);
  });
}

Figures WriteDisk(const char* name, const std::vector<uint8_t>& disk, int mediaCode, const Setup& setup) {
  rz::sim::SimOptions o;
  o.drives[0].disk = rz::sim::VirtualClient::BlankDisk(mediaCode);
  const std::string path = setup.dir + "/" + name + ".d88";
  if (!WriteFile(path, disk)) return {};
  return Measure(name, o, setup, false, [&](rz::PeerLink& link) {
    rz::FileIO file(path, rz::FileIO::ReadOnly);
    if (!file.IsOpen()) return false;
    return SendDiskImage(link, 0, file);
  });
}

Figures ReadRoms(const char* name, uint8_t romMask, const Setup& setup, bool fast) {
  rz::sim::SimOptions o;
  o.romMask = romMask;
  const std::string folder = setup.dir + "/" + name;
  std::filesystem::create_directories(folder);
  return Measure(name, o, setup, fast, [&](rz::PeerLink& link) {
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const bool ok = ReceiveRoms(link);
    std::filesystem::current_path(here);
    return ok;
  });
}

}  // namespace

int main(int argc, char** argv) {
  Setup setup;
  std::vector<std::string> only;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--only") {
      std::string v = value();
      for (size_t p = 0; p <= v.size();) {
        const size_t q = std::min(v.find(',', p), v.size());
        if (q > p) only.push_back(v.substr(p, q - p));
        p = q + 1;
      }
    } else if (a == "--rate") {
      setup.rate = std::atoi(value().c_str());
    } else if (a == "--hd-layout") {
      const std::string v = value();
      if (v == "8x1024") {
        setup.hdSectors = 8;
        setup.hdN = 3;
      }
    } else if (a == "--contents") {
      const std::string v = value();
      setup.contents = v == "random" ? Contents::Random : v == "empty" ? Contents::Empty : Contents::Mixed;
    } else if (a == "--list") {
      list = true;
    } else {
      std::fprintf(stderr,
                   "usage: transfer_timing [--only NAME[,NAME...]] [--rate R] [--hd-layout 26x256|8x1024]\n"
                   "                       [--contents mixed|random|empty] [--list]\n");
      return 2;
    }
  }

  const std::vector<uint8_t> disk2d = MakeDisk(rz::kMediaByte2D, 84, 16, 1, setup.contents);
  const std::vector<uint8_t> disk2hd = MakeDisk(rz::kMediaByte2HD, 164, setup.hdSectors, setup.hdN, setup.contents);
  const std::vector<Run> runs = {
      {"read-2d", [&](const Setup& s) { return ReadDisk("read-2d", disk2d, s, false); }},
      {"read-2d-fast", [&](const Setup& s) { return ReadDisk("read-2d-fast", disk2d, s, true); }},
      {"read-2hd", [&](const Setup& s) { return ReadDisk("read-2hd", disk2hd, s, false); }},
      {"read-2hd-fast", [&](const Setup& s) { return ReadDisk("read-2hd-fast", disk2hd, s, true); }},
      {"write-2d", [&](const Setup& s) { return WriteDisk("write-2d", disk2d, 0, s); }},
      {"write-2hd", [&](const Setup& s) { return WriteDisk("write-2hd", disk2hd, 3, s); }},
      {"roms-00", [&](const Setup& s) { return ReadRoms("roms-00", 0x00, s, false); }},
      {"roms-00-fast", [&](const Setup& s) { return ReadRoms("roms-00-fast", 0x00, s, true); }},
      {"roms-0f", [&](const Setup& s) { return ReadRoms("roms-0f", 0x0F, s, false); }},
      {"roms-0f-fast", [&](const Setup& s) { return ReadRoms("roms-0f-fast", 0x0F, s, true); }},
  };
  if (list) {
    for (const Run& r : runs) std::printf("%s\n", r.name);
    return 0;
  }

  char tmpl[] = "/tmp/rz-transfer-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  setup.dir = tmpl;
  QuietReceiver log;
  rz::SetLogTarget(&log);

  double load[3] = {};
  if (getloadavg(load, 3) < 0) load[0] = load[1] = load[2] = -1;
  std::printf("rate %d bit/s, 2HD %d x %d, contents %s, load average %.2f %.2f %.2f\n\n", setup.rate,
              setup.hdSectors, rz::SectorSizeOfN(setup.hdN),
              setup.contents == Contents::Mixed ? "mixed" : setup.contents == Contents::Random ? "random" : "empty",
              load[0], load[1], load[2]);
  PrintHeader();
  int failures = 0;
  for (const Run& r : runs) {
    if (!only.empty() && std::find(only.begin(), only.end(), r.name) == only.end()) continue;
    const Figures f = r.run(setup);
    PrintRow(f);
    if (!f.ok) {
      ++failures;
      std::fprintf(stderr, "%s failed; last log line: %s\n", r.name, log.last.c_str());
    }
  }
  if (getloadavg(load, 3) >= 0) std::printf("\nload average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::filesystem::remove_all(setup.dir);
  rz::SetLogTarget(nullptr);
  return failures == 0 ? 0 : 1;
}
