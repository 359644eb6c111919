#include "ui/setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "link/sio.h"
#include "ui/field_stepping.h"
#include "ui/ids.h"
#include "ui/serial_devices.h"
#include "ui/up_down_buttons.h"

namespace rz {

namespace {
const char* const kNotAWholeNumber = QT_TRANSLATE_NOOP("rz::SetupDialog", "整数を入力してください。");
}

SetupDialog::SetupDialog(AppSettings& settings, const DialogShower& boxes, QWidget* parent)
    : QDialog(parent), settings_(settings), boxes_(boxes), devices_(settings.portDevices) {
  setWindowTitle(tr("設定"));
  port_ = new QLineEdit(this);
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
  grid->addWidget(buttons, 7, 0, 1, 3);
  grid->setColumnStretch(2, 1);

  device_->addItem(QString(), QString());  // the port number's own device
  for (const SerialDevice& d : ListSerialDevices()) {
    const QString label = d.description.isEmpty() ? d.path : d.path + "  (" + d.description + ")";
    device_->addItem(label, d.path);
  }
  for (const QString& chosen : devices_)
    if (device_->findData(chosen) < 0) device_->addItem(chosen, chosen);

  port_->setText(QString::number(settings.portIndex + 1));
  rate_->setCurrentIndex(settings.rateIndex);
  fast_->setChecked(settings.fast != 0);
  verbose_->setChecked(settings.verbose != 0);
  retries_->setCurrentIndex(settings.readRetries);
  lineRetries_->setCurrentIndex(settings.lineRetries);
  ShowDeviceOf(settings.portIndex + 1);

  connect(portSpin_, &UpDownButtons::changeRequested, this, &SetupDialog::StepPort);
  connect(port_, &QLineEdit::textEdited, this, [this] {
    int p = 0;
    if (ReadPort(p) && p >= 1 && p <= 256) {
      TakeShownDevice();
      ShowDeviceOf(p);
    }
  });
  connect(device_, &QComboBox::activated, this, [this] {
    if (shownPort_ < 1) return;
    const QString path = device_->currentData().toString();
    if (path.isEmpty()) devices_.remove(shownPort_);
    else devices_[shownPort_] = path;
  });
}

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
  int i = device_->findData(path);
  if (i < 0 && !path.isEmpty()) {
    device_->addItem(path, path);
    i = device_->count() - 1;
  }
  device_->setCurrentIndex(i < 0 ? 0 : i);
  device_->setEditText(device_->itemText(device_->currentIndex()));
}

void SetupDialog::TakeShownDevice() {
  if (shownPort_ < 1) return;
  const QString text = device_->currentText().trimmed();
  // An entry's label stands for its device; anything else is a path typed in.
  const int i = device_->findText(text);
  const QString path = i >= 0 ? device_->itemData(i).toString() : text;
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
  TakeShownDevice();
  port_->setText(QString::number(p));
  ShowDeviceOf(p);
}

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
  TakeShownDevice();
  settings_.rateIndex = rate_->currentIndex();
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
