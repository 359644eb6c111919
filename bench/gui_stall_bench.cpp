// Measures the longest stall of the GUI thread while the window reads a whole 2HD
// disk from the paced virtual client: a 10 ms timer records the largest gap between
// its ticks. Prints the figure; run it under QT_QPA_PLATFORM=offscreen or a display.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rate = argc > 1 ? std::atoi(argv[1]) : 19200;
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
    ini.write(QString("[COMMON]\nMODE=2\n[PARAMETER]\nBAUDRATE=%1\n[FOLDER]\nOUTPUT=%2\n[PORTS]\nCOM1=%3\n")
                  .arg(rate == 9600 ? 0 : 1)
                  .arg(dir.path())
                  .arg(QString::fromStdString(client.devicePath()))
                  .toUtf8());
  }
  rz::MainWindow window({dir.path() + "/exe/", dir.path() + "/exe/RUDAZEZU2.INI"});
  window.form()->boxes().SetPresenter([](QDialog&) { return int(QMessageBox::Ok); });
  window.show();
  static_cast<QLineEdit*>(window.form()->control(rz::kIdcImageFile))->setText("hd");

  QElapsedTimer clock;
  qint64 last = 0, worst = 0, ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
    ++ticks;
  });
  QObject::connect(window.form(), &rz::MainForm::jobEnded, [&] {
    tick.stop();
    std::printf("2HD read at %d bit/s: %.1f s, %d log lines, %lld ticks, longest GUI stall %lld ms\n",
                rate, static_cast<double>(clock.elapsed()) / 1000.0, int(window.form()->LogLines().size()), ticks, worst);
    std::printf("last line: %s\n", qPrintable(window.form()->LogLines().value(window.form()->LogLines().size() - 1)));
    QApplication::quit();
  });
  QTimer::singleShot(0, [&] {
    clock.start();
    tick.start(10);
    static_cast<QPushButton*>(window.form()->control(rz::kIdcExecute))->click();
  });
  return app.exec();
}
