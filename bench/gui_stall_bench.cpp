// Measures the longest stall of the GUI thread while the window reads a whole 2HD
// disk from the paced virtual client: a 10 ms timer records the largest gap between
// its ticks. Prints the figure; run it under QT_QPA_PLATFORM=offscreen or a display.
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
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "image/d88.h"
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
    for (int r = 1; r <= 26; ++r) {
      uint8_t h[16] = {};
      rz::SectorHeader s;
      s.c = static_cast<uint8_t>(t / 2);
      s.h = static_cast<uint8_t>(t % 2);
      s.r = static_cast<uint8_t>(r);
      s.n = 1;
      s.sectorCount = 26;
      s.dataSize = 256;
      s.Pack(h);
      d.insert(d.end(), h, h + 16);
      for (int i = 0; i < 256; ++i) d.push_back(static_cast<uint8_t>((t * 7 + r * 13 + i) & 0xFF));
    }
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

// The machine's own floor: a bare thread in the same process sleeping 10 ms at a time,
// with nothing to do, over the same job. A gap it sees cannot be put down to the window.
class BareTimer {
 public:
  void Start() {
    thread_ = std::thread([this] {
      timespec last{};
      clock_gettime(CLOCK_MONOTONIC, &last);
      while (!stop_.load()) {
        const timespec step{0, 10'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &step, nullptr);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double gap = double(now.tv_sec - last.tv_sec) * 1e3 + double(now.tv_nsec - last.tv_nsec) / 1e6;
        if (gap > longest_.load()) longest_.store(gap);
        if (gap > 16) over16_.fetch_add(1);
        last = now;
      }
    });
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  double longest() const { return longest_.load(); }
  long over16() const { return over16_.load(); }
  ~BareTimer() { Stop(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<double> longest_{0};
  std::atomic<long> over16_{0};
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
  double lastCpu = 0, lastQueue = RunQueueMs(), lastBusy = 0, startCpu = 0, startBusy = 0;
  // The longest gaps, with when they ended and how many log lines there were then:
  // tells a stall at the start or end of the job from one while lines arrive.
  struct Gap {
    qint64 ms, at;
    int lines;
    double cpuMs;    // the GUI thread's own processor time within the gap
    double queueMs;  // time it was ready to run but waited for a processor
    double busyMs;   // time inside event handlers
  };
  std::vector<Gap> gaps;
  BareTimer bare;
  long guiOver16 = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    const qint64 gap = now - last;
    const double cpu = TimedApplication::ThreadCpuMs();
    const double queue = RunQueueMs();
    worst = std::max(worst, gap);
    if (gap > 16) ++guiOver16;
    if (gap > 12)
      gaps.push_back({gap, now, int(window.form()->logList()->count()), cpu - lastCpu, queue - lastQueue,
                      app.busyMs - lastBusy});
    lastCpu = cpu;
    lastQueue = queue;
    lastBusy = app.busyMs;
    last = now;
    ++ticks;
  });
  QObject::connect(window.form(), &rz::MainForm::jobEnded, [&] {
    tick.stop();
    bare.Stop();
    std::printf("2HD read at %d bit/s: %.1f s, %d log lines, %lld ticks, longest GUI stall %lld ms (%ld gaps over 16 ms)\n",
                rate, static_cast<double>(clock.elapsed()) / 1000.0, int(window.form()->LogLines().size()), ticks, worst,
                guiOver16);
    std::printf("a bare 10 ms sleeper thread over the same time: longest gap %.1f ms (%ld over 16 ms)\n",
                bare.longest(), bare.over16());
    std::printf("GUI thread over the job: %.0f ms of processor time, %.0f ms in event handlers\n",
                TimedApplication::ThreadCpuMs() - startCpu, app.busyMs - startBusy);
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.ms > b.ms; });
    for (size_t i = 0; i < gaps.size() && i < 8; ++i)
      std::printf("  gap %lld ms (cpu %.1f ms, waiting for a processor %.1f ms, in handlers %.1f ms) ending at %.3f s, %d lines\n",
                  gaps[i].ms, gaps[i].cpuMs, gaps[i].queueMs, gaps[i].busyMs, double(gaps[i].at) / 1000.0, gaps[i].lines);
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
    startBusy = lastBusy;
    tick.start(10);
    bare.Start();
    static_cast<QPushButton*>(window.form()->control(rz::kIdcExecute))->click();
  });
  return app.exec();
}
