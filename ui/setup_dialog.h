// SPDX-License-Identifier: MIT
// The settings dialog: COM port number (with the device it means), line rate,
// fast transfer, verbose output and how often a track with errors is read again;
// and two looks at the line with the values shown: 接続テスト (connect to the client
// and show its answer) and ポートの状態 (the port's modem lines).
#pragma once

#include <QDialog>

#include "ui/app_settings.h"
#include "ui/message_boxes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rz {

class UpDownButtons;

class SetupDialog : public QDialog {
  Q_OBJECT
 public:
  // Takes its values from `settings`; OK copies them back.
  SetupDialog(AppSettings& settings, const DialogShower& boxes, QWidget* parent = nullptr);

  QLineEdit* portEdit() const { return port_; }
  UpDownButtons* portSpin() const { return portSpin_; }
  QComboBox* rateList() const { return rate_; }
  QComboBox* deviceList() const { return device_; }
  QCheckBox* fastBox() const { return fast_; }
  QCheckBox* verboseBox() const { return verbose_; }
  QComboBox* retriesList() const { return retries_; }
  QComboBox* languageList() const { return language_; }
  QComboBox* lineRetriesList() const { return lineRetries_; }

  QPushButton* connectionTestButton() const { return testButton_; }
  QPushButton* portStateButton() const { return linesButton_; }
  // What the two looks at the line found.
  QPlainTextEdit* lineReport() const { return report_; }
  // A job holds the line: the connection test waits until it has ended.
  void SetLineBusy(bool busy);

  // The device the port number shown means (the chosen one or the default).
  QString ShownDevice() const;
  void RunConnectionTest();
  void ShowPortState();

  void accept() override;

 private:
  void StepPort(int delta);
  // Reads the port number; false when the field holds no whole number.
  bool ReadPort(int& port) const;
  void ShowDeviceOf(int portNumber);
  // Takes what the device list shows (chosen or typed) as the shown port's device.
  void TakeShownDevice();

  AppSettings& settings_;
  const DialogShower& boxes_;
  QMap<int, QString> devices_;  // the mapping as edited here
  int shownPort_ = 0;
  QLineEdit* port_;
  UpDownButtons* portSpin_;
  QComboBox* rate_;
  QComboBox* device_;
  QCheckBox* fast_;
  QCheckBox* verbose_;
  QComboBox* retries_;
  QComboBox* language_;
  QComboBox* lineRetries_;
  QPushButton* testButton_;
  QPushButton* linesButton_;
  QPlainTextEdit* report_;
  bool lineBusy_ = false;
};

}  // namespace rz
