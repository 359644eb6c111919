// SPDX-License-Identifier: MIT
#include "support/ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTreeWidget>
#include <utility>

#include "jobs/job_runner.h"
#include "ui/ids.h"

namespace rz::test {

void BoxRecorder::Install(DialogShower& shower) {
  shower.SetPresenter([this](QDialog& d) { return Present(d); });
}

void BoxRecorder::ScriptAnswers(std::vector<QMessageBox::StandardButton> answers) {
  answers_.assign(answers.begin(), answers.end());
}

int BoxRecorder::Present(QDialog& d) {
  auto* box = qobject_cast<QMessageBox*>(&d);
  if (!box) {
    boxes.push_back({d.windowTitle(), {}, QMessageBox::NoIcon, {}, false});
    return dialogHandler_ ? dialogHandler_(d) : int(QDialog::Rejected);
  }
  boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), true});
  if (!answers_.empty()) {
    const auto a = answers_.front();
    answers_.pop_front();
    return a;
  }
  if (box->standardButtons() & QMessageBox::Ok) return QMessageBox::Ok;
  return QMessageBox::Yes;
}

QStringList BoxRecorder::MessageTexts() const {
  QStringList t;
  for (const ShownBox& b : boxes)
    if (b.isMessageBox) t << b.text;
  return t;
}

Scratch::Scratch() {
  QDir(dir_.path()).mkpath("exe");
  QDir(dir_.path()).mkpath("work");
}

QString Scratch::exeFolder() const { return dir_.path() + "/exe/"; }
QString Scratch::iniPath() const { return exeFolder() + "RUDAZEZU2.INI"; }
QString Scratch::workFolder() const { return dir_.path() + "/work/"; }

void Scratch::WriteIni(const QStringList& lines) const {
  QString section;
  QString text;
  for (const QString& line : lines) {
    const qsizetype slash = line.indexOf('/');
    const QString s = line.left(slash);
    if (s != section) {
      text += "[" + s + "]\n";
      section = s;
    }
    text += line.mid(slash + 1) + "\n";
  }
  WriteIniText(text);
}

void Scratch::WriteIniText(const QString& text) const {
  QFile f(iniPath());
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text.toUtf8());
}

QString Scratch::ReadIni() const {
  QFile f(iniPath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

std::unique_ptr<MainWindow> MakeWindow(const Scratch& scratch, BoxRecorder& recorder) {
  auto w = std::make_unique<MainWindow>(scratch.paths());
  recorder.Install(w->form()->boxes());
  return w;
}

std::vector<uint8_t> DiskBytes(const std::string& nameBytes, uint8_t protect, uint8_t media,
                               uint32_t extra) {
  std::vector<uint8_t> d(688 + extra, 0);
  for (size_t i = 0; i < nameBytes.size() && i < 16; ++i) d[i] = static_cast<uint8_t>(nameBytes[i]);
  d[26] = protect;
  d[27] = media;
  const uint32_t size = 688 + extra;
  for (size_t i = 0; i < 4; ++i) d[28 + i] = static_cast<uint8_t>(size >> (8 * i));
  return d;
}

bool WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
         qint64(bytes.size());
}

std::vector<uint8_t> ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return {b.begin(), b.end()};
}

QStringList Rows(QTreeWidget* list) {
  QStringList rows;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QStringList t;
    for (int c = 0; c < list->columnCount(); ++c) t << list->topLevelItem(r)->text(c).trimmed();
    rows << t.join('|');
  }
  return rows;
}

bool WindowSession::Start(sim::SimOptions options, int mode) {
  client = std::make_unique<sim::VirtualClient>(std::move(options));
  if (!client->Start()) return false;
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode), "PARAMETER/BAUDRATE=1",
                    "FOLDER/OUTPUT=" + scratch.workFolder(),
                    "PORTS/COM1=" + QString::fromStdString(client->devicePath())});
  window = MakeWindow(scratch, recorder);
  window->show();
  return true;
}

bool WindowSession::StartSlowRead(const QString& imageName) {
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  options.paceRate = 9600;
  options.trackReadMillis = 40;
  if (!Start(std::move(options), kModeReceiveDisk)) return false;
  Edit(form(), kIdcImageFile)->setText(imageName);
  return true;
}

QLineEdit* Edit(MainForm* form, int id) { return static_cast<QLineEdit*>(form->control(id)); }

}  // namespace rz::test
