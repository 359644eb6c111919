// SPDX-License-Identifier: MIT
#include "ui/tools/demo_run.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "ui/disk_list_dialog.h"
#include "ui/ids.h"
#include "ui/main_window.h"
#include "ui/track_map_widget.h"

namespace rz {

namespace {

// Drives the main window through two jobs by setting form controls and clicking its execute
// button, with jobEnded as the signal that moves the script on. StartDemoRun only wires things up
// and returns; the steps then run from timers and signal handlers, sharing one heap-allocated Demo
// whose flags tell the phases apart. Pause spins a nested event loop, so the window keeps painting
// and handling events while a step waits.
void Pause(int millis) {
  QEventLoop loop;
  QTimer::singleShot(millis, &loop, &QEventLoop::quit);
  loop.exec();
}

// What the X server shows of a window, frame included.
void SaveShot(QWidget& w, const QString& path) {
  // Grabs from the screen rather than rendering the widget, so a separate tooltip window lying
  // over it is in the picture too.
  const QRect r = w.frameGeometry();
  QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(path);
}

struct Demo {
  MainWindow* window;
  QString folder;
  bool jobShot = false;
  bool wroteBack = false;
};

// The track map's tooltip on one track, as a user pointing at the cell sees it.
void ShowTrackTooltip(TrackMapWidget* map, int track) {
  // Both positions are needed: the map finds the track by the widget position and places the
  // tooltip at the global one.
  const QPoint at = map->CellRect(track).center();
  QHelpEvent help(QEvent::ToolTip, at, map->mapToGlobal(at));
  QApplication::sendEvent(map, &help);
}

}  // namespace

void StartDemoRun(MainWindow& window, const QString& pictureFolder) {
  auto* demo = new Demo{&window, pictureFolder};
  QDir().mkpath(pictureFolder);
  MainForm* form = window.form();
  form->boxes().SetPresenter([demo](QDialog& d) -> int {
    // Message boxes are not shown here: the answer is Ok if the box has that button, otherwise
    // Yes.
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      return box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes;
    }
    d.show();
    Pause(700);
    const QString name = qobject_cast<DiskListDialog*>(&d) ? "disk_list.png" : "settings_dialog.png";
    if (auto* list = d.findChild<QTreeWidget*>())
      if (list->topLevelItemCount() > 0) list->topLevelItem(0)->setSelected(true);
    Pause(200);
    SaveShot(d, QDir(demo->folder).filePath(name));
    return QDialog::Rejected;
  });

  static_cast<QLineEdit*>(form->control(kIdcImageFile))->setText("demo");
  static_cast<QLineEdit*>(form->control(kIdcDiskField))->setText("DEMO ディスク");

  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [demo, form] {
    if (!demo->jobShot && form->logList()->count() >= 12) {
      demo->jobShot = true;
      SaveShot(*demo->window, QDir(demo->folder).filePath("main_window_job.png"));
    }
  });
  QObject::connect(form, &MainForm::jobEnded, &window, [demo, form, poll] {
    // Polling is not started again, so main_window_job.png can only come from the first job.
    poll->stop();
    if (!demo->wroteBack) {
      // After the read: the window, the map with a tooltip on the track with errors,
      // then the disk just read written back with verification.
      QTimer::singleShot(300, demo->window, [demo, form] {
        SaveShot(*demo->window, QDir(demo->folder).filePath("main_window_done.png"));
        ShowTrackTooltip(form->trackMap(), 6);
        Pause(700);
        SaveShot(*demo->window, QDir(demo->folder).filePath("track_map.png"));
        QToolTip::hideText();
        // Set before the click below, so the next jobEnded takes the final branch instead of
        // starting another write-back.
        demo->wroteBack = true;
        form->SelectMode(kModeSendDisk);
        static_cast<QLineEdit*>(form->control(kIdcImageFile))->setText("demo");
        static_cast<QLineEdit*>(form->control(kIdcDiskField))->setText("1");
        static_cast<QCheckBox*>(form->control(kIdcVerify))->setChecked(true);
        static_cast<QPushButton*>(form->control(kIdcExecute))->click();
      });
      return;
    }
    QTimer::singleShot(300, demo->window, [demo, form] {
      SaveShot(*demo->window, QDir(demo->folder).filePath("verify.png"));
      form->SelectMode(kModeReceiveDisk);
      form->OpenSettingsDialog();
      form->OpenDiskList();
      // The presenter reads demo->folder for its pictures, so demo is freed only after the two
      // Open calls.
      delete demo;
      QApplication::quit();
    });
  });
  QTimer::singleShot(800, &window, [form, poll] {
    poll->start(50);
    static_cast<QPushButton*>(form->control(kIdcExecute))->click();
  });
}

}  // namespace rz
