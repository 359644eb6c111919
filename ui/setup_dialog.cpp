// SPDX-License-Identifier: MIT
#include "ui/setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <mutex>
#include <thread>

#include "jobs/connection_test.h"
#include "log/log_bridge.h"
#include "link/sio.h"
#include "ui/field_stepping.h"
#include "ui/ids.h"
#include "ui/serial_devices.h"
#include "ui/up_down_buttons.h"

namespace rz {

namespace {
// Edits a working copy of the settings and tries out the line with the values on show. The port
// number and the device list move together: TakeShownDevice stores the device under shownPort_,
// then ShowDeviceOf switches to another port, and that order must hold. Nothing reaches the
// caller's settings until accept has checked the port. The connection test runs on a worker thread
// while a nested event loop keeps the dialog alive, and its log lines are collected for the
// report.
const char* const kNotAWholeNumber = QT_TRANSLATE_NOOP("rz::SetupDialog", "整数を入力してください。");

// The lines the connection test logs, kept for the dialog's report.
class CollectingReceiver : public LogReceiver {
 public:
  // Partial text waits in pending_ until a delivery of another kind completes the line: a partial
  // "ab" followed by a line "cd" is kept as "abcd". Empty lines are dropped. The lock is needed
  // because the worker thread delivers while the receiver belongs to the dialog's thread.
  void Deliver(LogKind kind, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ += text;
    if (kind == LogKind::Partial) return;
    if (!pending_.empty()) lines_ += pending_ + "\n";
    pending_.clear();
  }
  // A question asked during the test is answered with Cancel at once, so the worker never waits
  // for the user here.
  Answer Ask(const std::string&) override { return Answer::Cancel; }
  void ShowError(const std::string& text) override { Deliver(LogKind::Line, text); }
  void JobEnded() override {}
  // Returns a copy made under the lock; partial text that was never completed is not in it.
  std::string Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::string pending_, lines_;
};

// Bit 0 stands for the first name and bit 3 for the last, so a mask of 5 lists the first and
// third. Higher bits are ignored, and a mask without any of the four gives the "none" text.
QString RomNames(uint8_t mask) {
  const char* const names[] = {QT_TRANSLATE_NOOP("rz::SetupDialog", "漢字1"),
                               QT_TRANSLATE_NOOP("rz::SetupDialog", "漢字2"),
                               QT_TRANSLATE_NOOP("rz::SetupDialog", "辞書"), "CD-BIOS"};
  QStringList list;
  for (int bit = 0; bit < 4; ++bit)
    if (mask & (1 << bit)) list << QCoreApplication::translate("rz::SetupDialog", names[bit]);
  return list.isEmpty() ? QCoreApplication::translate("rz::SetupDialog", "なし") : list.join(", ");
}

}  // namespace

// The device map is copied so that Cancel leaves the caller's map as it was. The settings and the
// box shower are held by reference and must outlive the dialog.
SetupDialog::SetupDialog(AppSettings& settings, const DialogShower& boxes, QWidget* parent)
    : QDialog(parent), settings_(settings), boxes_(boxes), devices_(settings.portDevices) {
  setWindowTitle(tr("設定"));
  port_ = new QLineEdit(this);
  // The pattern also admits an empty field and numbers of any size, so the readers of the field
  // still check for both.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), port_));
  port_->setProperty("controlId", kIdcPort);
  portSpin_ = new UpDownButtons(this);
  portSpin_->setProperty("controlId", kIdcPortSpin);
  device_ = new QComboBox(this);
  device_->setObjectName("device");
  // A device that is not detected (a serial/by-id link, a virtual client's link) is
  // typed in; it is tried when a job opens it.
  device_->setEditable(true);
  device_->setInsertPolicy(QComboBox::NoInsert);
  rate_ = new QComboBox(this);
  rate_->addItems({"9600", "19200"});
  rate_->setProperty("controlId", kIdcRate);
  fast_ = new QCheckBox(tr("高速転送"), this);
  fast_->setProperty("controlId", kIdcFast);
  verbose_ = new QCheckBox(tr("詳細出力"), this);
  verbose_->setProperty("controlId", kIdcVerbose);
  retries_ = new QComboBox(this);
  retries_->setObjectName("retries");
  // Each entry's index equals its count, which lets accept store the index as the number of
  // retries.
  for (int i = 0; i <= kMaxReadRetries; ++i) retries_->addItem(QString::number(i));
  lineRetries_ = new QComboBox(this);
  lineRetries_->setObjectName("lineRetries");
  for (int i = 0; i <= kMaxLineRetries; ++i) lineRetries_->addItem(QString::number(i));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QDialogButtonBox::Ok)->setText("OK");
  buttons->addButton(QDialogButtonBox::Cancel)->setText(tr("ｷｬﾝｾﾙ"));
  connect(buttons, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SetupDialog::reject);

  auto* grid = new QGridLayout(this);
  auto* portRow = new QHBoxLayout;
  portRow->setSpacing(0);
  portRow->addWidget(port_);
  portRow->addWidget(portSpin_);
  grid->addWidget(new QLabel(tr("通信ポート"), this), 0, 0);
  grid->addLayout(portRow, 0, 1);
  grid->addWidget(device_, 0, 2);
  grid->addWidget(new QLabel(tr("通信速度"), this), 1, 0);
  grid->addWidget(rate_, 1, 1);
  grid->addWidget(fast_, 2, 0, 1, 2);
  grid->addWidget(verbose_, 3, 0, 1, 2);
  grid->addWidget(new QLabel(tr("再読込回数"), this), 4, 0);
  grid->addWidget(retries_, 4, 1);
  grid->addWidget(new QLabel(tr("回線エラー時の再試行回数"), this), 5, 0);
  grid->addWidget(lineRetries_, 5, 1);
  // The language is read when the program starts: the texts already built stay.
  language_ = new QComboBox(this);
  language_->setObjectName("language");
  language_->addItems({"日本語", "English"});
  language_->setCurrentIndex(settings.language == 1 ? 1 : 0);
  grid->addWidget(new QLabel(tr("言語"), this), 6, 0);
  grid->addWidget(language_, 6, 1);
  grid->addWidget(new QLabel(tr("(次回の起動から有効)"), this), 6, 2);
  testButton_ = new QPushButton(tr("接続テスト"), this);
  testButton_->setObjectName("connectionTest");
  // Without this the button could become the dialog's default, and Enter would start a test
  // instead of pressing OK.
  testButton_->setAutoDefault(false);
  linesButton_ = new QPushButton(tr("ポートの状態"), this);
  linesButton_->setObjectName("portState");
  linesButton_->setAutoDefault(false);
  report_ = new QPlainTextEdit(this);
  report_->setObjectName("lineReport");
  report_->setReadOnly(true);
  report_->setMaximumHeight(fontMetrics().height() * 7);
  report_->setPlaceholderText(tr("接続テスト: 表示中のポートと速度でクライアントにつなぎます. "
                                 "ポートの状態: CTS, DSR, DCD の信号線を読みます."));
  auto* lineRow = new QHBoxLayout;
  lineRow->addWidget(testButton_);
  lineRow->addWidget(linesButton_);
  lineRow->addStretch();
  grid->addLayout(lineRow, 7, 0, 1, 3);
  grid->addWidget(report_, 8, 0, 1, 3);
  connect(testButton_, &QPushButton::clicked, this, &SetupDialog::RunConnectionTest);
  connect(linesButton_, &QPushButton::clicked, this, &SetupDialog::ShowPortState);
  grid->addWidget(buttons, 9, 0, 1, 3);
  grid->setColumnStretch(2, 1);

  // This entry must stay first: ShowDeviceOf rewrites the label of item 0 for each port, and its
  // empty path is what marks "no device chosen".
  device_->addItem(QString(), QString());  // the port number's own device
  for (const SerialDevice& d : ListSerialDevices()) {
    const QString label = d.description.isEmpty() ? d.path : d.path + "  (" + d.description + ")";
    device_->addItem(label, d.path);
  }
  // Devices saved earlier but not detected now still get an entry, so that their port can show
  // them.
  for (const QString& chosen : devices_)
    if (device_->findData(chosen) < 0) device_->addItem(chosen, chosen);

  // The settings count ports from 0 and the field from 1: index 0 is shown as 1.
  port_->setText(QString::number(settings.portIndex + 1));
  rate_->setCurrentIndex(settings.rateIndex);
  fast_->setChecked(settings.fast != 0);
  verbose_->setChecked(settings.verbose != 0);
  retries_->setCurrentIndex(settings.readRetries);
  lineRetries_->setCurrentIndex(settings.lineRetries);
  ShowDeviceOf(settings.portIndex + 1);

  connect(portSpin_, &UpDownButtons::changeRequested, this, &SetupDialog::StepPort);
  // textEdited fires for typing only, not for setText. A number that is missing or outside 1 to
  // 256 changes nothing, so the device list stays with the last valid port. Typing "12" passes
  // through port 1 before it reaches port 12.
  connect(port_, &QLineEdit::textEdited, this, [this] {
    int p = 0;
    if (ReadPort(p) && p >= 1 && p <= 256) {
      TakeShownDevice();
      ShowDeviceOf(p);
    }
  });
  // activated comes from the user's choice only, so the index changes made by ShowDeviceOf do not
  // write to the map.
  connect(device_, &QComboBox::activated, this, [this] {
    if (shownPort_ < 1) return;
    const QString path = device_->currentData().toString();
    if (path.isEmpty()) devices_.remove(shownPort_);
    else devices_[shownPort_] = path;
  });
}

// The flag is kept besides the button's state because a running test disables the button too, and
// consults the flag before enabling it again.
void SetupDialog::SetLineBusy(bool busy) {
  lineBusy_ = busy;
  testButton_->setEnabled(!busy);
  testButton_->setToolTip(busy ? tr("転送中はテストできません") : QString());
}

QString SetupDialog::ShownDevice() const {
  const QString chosen = device_->currentData().toString();
  return chosen.isEmpty() ? QString::fromStdString(DefaultDevicePath(shownPort_)) : chosen;
}

void SetupDialog::RunConnectionTest() {
  int port = 0;
  // A busy line ends the call silently; only a bad port number earns a notice.
  if (lineBusy_ || !ReadPort(port) || port < 1 || port > 256) {
    if (!lineBusy_) boxes_.Notice(this, tr("通信ポートには%1～%2を指定してください").arg(1).arg(256));
    return;
  }
  const int rate = rate_->currentIndex() == 1 ? 19200 : 9600;
  const bool fast = fast_->isChecked();
  // The widgets are read here, before the worker starts, because they may be used from the
  // dialog's thread only. The worker sees these locals by reference, so they must live until the
  // join.
  const std::string device = devices_.value(port).toStdString();
  report_->setPlainText(tr("接続しています..."));
  // The nested event loop below still handles clicks; a disabled button keeps a second test from
  // starting inside the first.
  testButton_->setEnabled(false);
  // The test talks on the line the way a job does; its log lines come here, and the
  // dialog stays responsive while the client is waited for.
  CollectingReceiver receiver;
  // The log has one target, so the previous one is remembered and put back once the worker has
  // ended. Restoring it later than this function's end would leave the log pointing at a destroyed
  // receiver.
  LogReceiver* previous = LogTarget();
  SetLogTarget(&receiver);
  ConnectionTestResult result;
  QEventLoop wait;
  std::thread worker([&] {
    ClearLineDiagnosis();
    result = TestConnection(port, rate, fast, device);
    // The quit is queued to the loop's own thread. If the test ends before exec starts, the event
    // waits and still ends the loop, where a direct call would be lost.
    QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
  });
  wait.exec();
  // The join must come before the result is read and before the receiver goes out of scope.
  worker.join();
  SetLogTarget(previous);
  // A job may have taken or released the line while the loop was running, so the current flag
  // decides, not the state from before the test.
  testButton_->setEnabled(!lineBusy_);
  if (result.code == 0) {
    const ClientInfo& i = result.info;
    // The minor version is padded to two digits: major 1 and minor 5 read as 1.05.
    report_->setPlainText(tr("接続できました.\nクライアントのバージョン: %1.%2\nドライブ: %3\nROM: %4\n高速転送: %5")
                              .arg(i.versionMajor)
                              .arg(i.versionMinor, 2, 10, QChar('0'))
                              .arg(i.hdDrives ? tr("2HD (2D, 2DD, 2HD のメディア)") : tr("2D (2D のメディアのみ)"))
                              .arg(RomNames(i.romMask))
                              .arg(result.fastReceive ? tr("使います (返信は速度の 2 倍)") : tr("使いません")));
    return;
  }
  // Trimming removes the newline that the receiver puts after its last line, so the parts that
  // follow join without a gap.
  QString text = QString::fromStdString(receiver.Lines()).trimmed();
  const std::string diagnosis = LastLineDiagnosis();
  if (!diagnosis.empty()) text += "\n" + QString::fromStdString(diagnosis);
  text += "\n" + tr("接続できません (%1). ケーブル, ポート, 速度と, 88 でクライアントが動いているかを確かめてください.")
                      .arg(result.code);
  report_->setPlainText(text);
}

void SetupDialog::ShowPortState() {
  const QString device = ShownDevice();
  const ModemLinesProbe probe = ProbeModemLines(device.toStdString());
  switch (probe.result) {
    case ModemLinesProbe::kCannotOpen:
      report_->setPlainText(tr("%1 を開けません: %2").arg(device, QString::fromStdString(probe.reason)));
      return;
    case ModemLinesProbe::kNotSerial:
      report_->setPlainText(tr("%1 はシリアルポートではありません.").arg(device));
      return;
    case ModemLinesProbe::kRead:
      break;
  }
  QString text = device + ": " + QString::fromStdString(DescribeModemLines(probe.lines));
  // The hint on CTS is given only when the lines could be read; otherwise an "off" would mean
  // nothing.
  if (probe.lines.available && !probe.lines.cts)
    text += "\n" + tr("CTS が off です: 相手側がこのポートの送信を止めています (RTS/CTS). ケーブルを確かめてください.");
  report_->setPlainText(text);
}

// Fails only on an empty field and then leaves `port` untouched. The range is not checked here:
// callers that need 1 to 256 test it themselves.
bool SetupDialog::ReadPort(int& port) const {
  const QString text = port_->text().trimmed();
  if (text.isEmpty()) return false;
  port = ParseLeadingInt(text.toStdString());
  return true;
}

void SetupDialog::ShowDeviceOf(int portNumber) {
  shownPort_ = portNumber;
  device_->setItemText(0, tr("%1 (既定)").arg(QString::fromStdString(DefaultDevicePath(portNumber))));
  const QString path = devices_.value(portNumber);
  // An empty path, meaning no chosen device, finds item 0. A path not yet listed is appended so
  // that it can be selected.
  int i = device_->findData(path);
  if (i < 0 && !path.isEmpty()) {
    device_->addItem(path, path);
    i = device_->count() - 1;
  }
  device_->setCurrentIndex(i < 0 ? 0 : i);
  // Selecting the index that is already current does not refresh the edit field, which may hold
  // typed text or the previous port's default label.
  device_->setEditText(device_->itemText(device_->currentIndex()));
}

void SetupDialog::TakeShownDevice() {
  // shownPort_ is 0 until ShowDeviceOf has run once; there is no port to store under before that.
  if (shownPort_ < 1) return;
  const QString text = device_->currentText().trimmed();
  // An entry's label stands for its device; anything else is a path typed in.
  const int i = device_->findText(text);
  const QString path = i >= 0 ? device_->itemData(i).toString() : text;
  // An empty path removes the entry instead of storing an empty string, so the port falls back to
  // its default device.
  if (path.isEmpty()) devices_.remove(shownPort_);
  else devices_[shownPort_] = path;
}

void SetupDialog::StepPort(int delta) {
  int p = 0;
  if (!ReadPort(p)) {
    boxes_.Notice(this, tr(kNotAWholeNumber));
    return;
  }
  p = StepPortNumber(p, delta);
  // The device on show belongs to the old port, so it is stored before ShowDeviceOf changes
  // shownPort_. setText does not emit textEdited, hence the explicit calls.
  TakeShownDevice();
  port_->setText(QString::number(p));
  ShowDeviceOf(p);
}

// Both failed checks return without calling the base class, which keeps the dialog open with the
// user's input.
void SetupDialog::accept() {
  int p = 0;
  if (!ReadPort(p)) {
    boxes_.Notice(this, tr(kNotAWholeNumber));
    return;
  }
  if (p < 1 || p > 256) {
    boxes_.Notice(this, tr("通信ポートには%1～%2を指定してください").arg(1).arg(256));
    return;
  }
  // A path typed into the device field may not have been stored yet; it has to enter the map
  // before the map is copied to the settings.
  TakeShownDevice();
  settings_.rateIndex = rate_->currentIndex();
  // Ports 1 to 256 are stored as 0 to 255.
  settings_.portIndex = p - 1;
  settings_.fast = fast_->isChecked() ? 1 : 0;
  settings_.verbose = verbose_->isChecked() ? 1 : 0;
  settings_.readRetries = retries_->currentIndex();
  settings_.lineRetries = lineRetries_->currentIndex();
  settings_.portDevices = devices_;
  settings_.language = language_->currentIndex();
  QDialog::accept();
}

}  // namespace rz
