// SPDX-License-Identifier: MIT
// Measures the longest stall of the GUI thread while the window reads a whole 2HD
// disk from the paced virtual client: a 10 ms timer records the largest gap between
// its ticks. Beside it an idle thread on each processor sleeps 10 ms at a time: where
// one is held up as well, the machine took the processor away, not the window. Prints the figures; run
// it under QT_QPA_PLATFORM=offscreen or a display.
// Usage: rudazezu2-gui-stall [RATE] [verbose]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "image/d88.h"
#include "image/d88_sector.h"
#include "sim/virtual_client.h"
#include "ui/ids.h"
#include "ui/main_window.h"

namespace {

// A 2HD disk: 164 tracks of 26 sectors of 256 bytes.
std::vector<uint8_t> Make2hdDisk() {
  std::vector<uint8_t> d(rz::kDiskHeaderSize, 0);
  d[rz::kDiskMediaOffset] = rz::kMediaByte2HD;
  for (int t = 0; t < 164; ++t) {
    const uint32_t at = static_cast<uint32_t>(d.size());
    rz::PutLe32(&d[rz::kTrackTableOffset + 4 * t], at);
    std::vector<rz::D88Sector> sectors(26);
    for (int r = 1; r <= 26; ++r) {
      rz::D88Sector& s = sectors[static_cast<size_t>(r - 1)];
      s.c = static_cast<uint8_t>(t / 2);
      s.h = static_cast<uint8_t>(t % 2);
      s.r = static_cast<uint8_t>(r);
      s.n = 1;
      for (int i = 0; i < 256; ++i) s.data.push_back(static_cast<uint8_t>((t * 7 + r * 13 + i) & 0xFF));
    }
    rz::AppendTrackRecords(d, sectors);
  }
  rz::PutLe32(&d[rz::kDiskSizeOffset], static_cast<uint32_t>(d.size()));
  return d;
}

// Times every event the GUI thread handles at the top level (wall and the thread's
// own CPU time), so that a stall can be put down to a receiver and event type, or to
// the thread not getting the processor.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  struct Slow {
    double wallMs, cpuMs;
    long waits, preempted;  // the thread's voluntary and involuntary context switches
    QString what;
  };
  std::vector<Slow> slow;
  double busyMs = 0;  // inside top-level event handlers, in all

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0) return QApplication::notify(receiver, event);
    ++depth_;
    const double cpu0 = ThreadCpuMs();
    rusage ru0{};
    getrusage(RUSAGE_THREAD, &ru0);
    QElapsedTimer wall;
    wall.start();
    const int type = event->type();  // the event may be gone afterwards
    const bool r = QApplication::notify(receiver, event);
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    --depth_;
    busyMs += ms;
    if (ms > 4) {
      rusage ru1{};
      getrusage(RUSAGE_THREAD, &ru1);
      slow.push_back({ms, ThreadCpuMs() - cpu0, ru1.ru_nvcsw - ru0.ru_nvcsw, ru1.ru_nivcsw - ru0.ru_nivcsw,
                      QString("%1 event %2").arg(receiver->metaObject()->className()).arg(type)});
    }
    return r;
  }

  static double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
  }

 private:
  int depth_ = 0;
};

// The calling thread's time spent ready to run but waiting for a processor (the
// scheduler's own account), in ms; 0 where the system does not keep it.
double RunQueueMs() {
  std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
  if (f == nullptr) return 0;
  unsigned long long run = 0, wait = 0;
  const int n = std::fscanf(f, "%llu %llu", &run, &wait);
  std::fclose(f);
  return n == 2 ? double(wait) / 1e6 : 0;
}

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A stretch of time with no tick, on the monotonic clock.
struct Span {
  double from, to;
  bool Overlaps(const Span& o) const { return from < o.to && o.from < to; }
  double Overlap(const Span& o) const { return std::max(0.0, std::min(to, o.to) - std::max(from, o.from)); }
};

// The machine's own floor: bare threads in the same process, one held to each
// processor, sleeping 10 ms at a time with nothing to do, over the same job. A
// processor taken away (a virtual machine's host) holds up the one on it: a gap one of
// them shares with the GUI thread cannot be put down to the window.
class BareTimer {
 public:
  void Start(int cpu) {
    thread_ = std::thread([this, cpu] {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
      pthread_setname_np(pthread_self(), "bare timer");
      double last = MonotonicMs();
      while (!stop_.load()) {
        const timespec step{0, 10'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &step, nullptr);
        const double now = MonotonicMs();
        longest_ = std::max(longest_, now - last);
        if (now - last > 12) long_.push_back({last, now});
        last = now;
      }
    });
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  ~BareTimer() { Stop(); }
  // Read only after Stop(). The gaps kept are those over 12 ms.
  double longest() const { return longest_; }
  const std::vector<Span>& longGaps() const { return long_; }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  double longest_ = 0;
  std::vector<Span> long_;
};

}  // namespace

int main(int argc, char** argv) {
  TimedApplication app(argc, argv);
  const int rate = argc > 1 ? std::atoi(argv[1]) : 19200;
  // "verbose": the job logs every sector (about 4 500 lines for a 2HD disk).
  const bool verbose = argc > 2 && std::strcmp(argv[2], "verbose") == 0;
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("exe");
  rz::sim::SimOptions options;
  options.drives[0].disk = Make2hdDisk();
  options.paceRate = rate;
  rz::sim::VirtualClient client(options);
  if (!client.Start()) return 1;
  {
    QFile ini(dir.path() + "/exe/RUDAZEZU2.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write(QString("[COMMON]\nMODE=2\nVERBOSE=%4\n[PARAMETER]\nBAUDRATE=%1\n[FOLDER]\nOUTPUT=%2\n[PORTS]\nCOM1=%3\n")
                  .arg(rate == 9600 ? 0 : 1)
                  .arg(dir.path())
                  .arg(QString::fromStdString(client.devicePath()))
                  .arg(verbose ? 1 : 0)
                  .toUtf8());
  }
  rz::MainWindow window({dir.path() + "/exe/", dir.path() + "/exe/RUDAZEZU2.INI"});
  window.form()->boxes().SetPresenter([](QDialog&) { return int(QMessageBox::Ok); });
  window.show();
  static_cast<QLineEdit*>(window.form()->control(rz::kIdcImageFile))->setText("hd");

  QElapsedTimer clock;
  qint64 last = 0, worst = 0, ticks = 0;
  double lastCpu = 0, lastQueue = RunQueueMs(), lastBusy = 0, startCpu = 0, startBusy = 0, lastSys = 0;
  auto systemMs = [] {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return double(ru.ru_stime.tv_sec) * 1e3 + double(ru.ru_stime.tv_usec) / 1e3;
  };
  // The longest gaps, with when they ended and how many log lines there were then:
  // tells a stall at the start or end of the job from one while lines arrive.
  struct Gap {
    qint64 ms, at;
    int lines;
    double cpuMs;    // the GUI thread's own processor time within the gap
    double queueMs;  // time it was ready to run but waited for a processor
    double busyMs;   // time inside event handlers
    double sysMs;    // of cpuMs, the time counted in the kernel
    Span span;
    bool machine;    // a bare thread was held up over 16 ms within it too
  };
  std::vector<Gap> gaps;
  // One bare thread per processor the process may use; their gaps together.
  std::vector<std::unique_ptr<BareTimer>> bares;
  double bareLongest = 0;
  std::vector<Span> bareGaps;
  double lastMono = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    const qint64 gap = now - last;
    const double cpu = TimedApplication::ThreadCpuMs();
    const double queue = RunQueueMs();
    const double sys = systemMs();
    worst = std::max(worst, gap);
    const double mono = MonotonicMs();
    if (gap > 12)
      gaps.push_back({gap, now, int(window.form()->logList()->count()), cpu - lastCpu, queue - lastQueue,
                      app.busyMs - lastBusy, sys - lastSys, {lastMono, mono}, false});
    lastMono = mono;
    lastSys = sys;
    lastCpu = cpu;
    lastQueue = queue;
    lastBusy = app.busyMs;
    last = now;
    ++ticks;
  });
  QObject::connect(window.form(), &rz::MainForm::jobEnded, [&] {
    tick.stop();
    for (auto& b : bares) {
      b->Stop();
      bareLongest = std::max(bareLongest, b->longest());
      bareGaps.insert(bareGaps.end(), b->longGaps().begin(), b->longGaps().end());
    }
    std::printf("2HD read at %d bit/s: %.1f s, %d log lines, %lld ticks, longest GUI stall %lld ms\n",
                rate, static_cast<double>(clock.elapsed()) / 1000.0, int(window.form()->LogLines().size()), ticks, worst);
    // A GUI gap that a gap of an idle bare thread overlaps is the machine's, not the window's.
    // Also each GUI gap less the part of it in which a bare thread was held up as well.
    double ownWorst = 0, excessWorst = 0;
    size_t guiOver16 = 0, shared = 0, bareOver16 = 0;
    for (const Span& b : bareGaps)
      if (b.to - b.from > 16) ++bareOver16;
    for (Gap& g : gaps) {
      double overlap = 0;
      for (const Span& b : bareGaps) {
        overlap += g.span.Overlap(b);
        g.machine = g.machine || (b.to - b.from > 16 && b.Overlaps(g.span));
      }
      const double length = g.span.to - g.span.from;
      if (length <= 16) continue;
      ++guiOver16;
      excessWorst = std::max(excessWorst, length - overlap);
      if (g.machine) ++shared;
      else ownWorst = std::max(ownWorst, length);
    }
    std::printf("%zu bare 10 ms sleeper threads, one on each processor, over the same time: longest gap %.1f ms, "
                "%zu gaps over 16 ms\n", bares.size(), bareLongest, bareOver16);
    std::printf("GUI gaps over 16 ms: %zu, %zu of them while a bare thread stalled over 16 ms too; longest of the others"
                " %.1f ms; longest GUI gap less its overlap with the bare threads' gaps over 12 ms: %.1f ms\n",
                guiOver16, shared, ownWorst, excessWorst);
    std::printf("GUI thread over the job: %.0f ms of processor time, %.0f ms in event handlers\n",
                TimedApplication::ThreadCpuMs() - startCpu, app.busyMs - startBusy);
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.ms > b.ms; });
    auto printGap = [](const Gap& g) {
      std::printf("  gap %lld ms (cpu %.1f ms of which %.1f in the kernel, waiting for a processor %.1f ms, in handlers"
                  " %.1f ms%s) ending at %.3f s, %d lines\n",
                  g.ms, g.cpuMs, g.sysMs, g.queueMs, g.busyMs, g.machine ? ", a bare thread held up too" : "",
                  double(g.at) / 1000.0, g.lines);
    };
    for (size_t i = 0; i < gaps.size() && i < 8; ++i) printGap(gaps[i]);
    std::printf(" the longest gaps no bare thread shared:\n");
    int others = 0;
    for (const Gap& g : gaps)
      if (!g.machine && others++ < 6) printGap(g);
    std::sort(app.slow.begin(), app.slow.end(),
              [](const auto& a, const auto& b) { return a.wallMs > b.wallMs; });
    auto printEvents = [&](const char* order) {
      std::printf(" events over 4 ms, %s:\n", order);
      for (size_t i = 0; i < app.slow.size() && i < 6; ++i)
        std::printf("  %.1f ms (cpu %.1f ms, %ld waits, %ld preempted): %s\n", app.slow[i].wallMs,
                    app.slow[i].cpuMs, app.slow[i].waits, app.slow[i].preempted, qPrintable(app.slow[i].what));
    };
    printEvents("longest");
    std::sort(app.slow.begin(), app.slow.end(),
              [](const auto& a, const auto& b) { return a.cpuMs > b.cpuMs; });
    printEvents("most processor time");
    std::printf("last line: %s\n", qPrintable(window.form()->LogLines().value(window.form()->LogLines().size() - 1)));
    QApplication::quit();
  });
  // The window's first painting (fonts found and loaded) is not part of the job:
  // the measurement starts once the window has been shown.
  QTimer::singleShot(0, [&] {
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    app.slow.clear();
    clock.start();
    lastCpu = TimedApplication::ThreadCpuMs();
    lastQueue = RunQueueMs();
    lastBusy = app.busyMs;
    startCpu = lastCpu;
    lastSys = systemMs();
    startBusy = lastBusy;
    lastMono = MonotonicMs();
    tick.start(10);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      bares.push_back(std::make_unique<BareTimer>());
      bares.back()->Start(cpu);
    }
    static_cast<QPushButton*>(window.form()->control(rz::kIdcExecute))->click();
  });
  return app.exec();
}
