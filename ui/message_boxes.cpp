// SPDX-License-Identifier: MIT
#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/ids.h"

namespace rz {

// Puts up the program's message boxes and modal dialogs. Each helper builds a box and passes it to
// Show, which hands it to the presenter if one is set and otherwise runs the dialog's own modal
// loop. The integer that comes back is read as a standard button, so a presenter has to answer a
// message box with one.
int DialogShower::Show(QDialog& dialog) const {
  return presenter_ ? presenter_(dialog) : dialog.exec();
}

namespace {

// The box lives on the stack and is gone once Show returns, so a presenter must not keep a
// reference to it.
int ShowBox(const DialogShower& shower, QWidget* owner, QMessageBox::Icon icon,
            const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, kAppTitle, text, buttons, owner);
  return shower.Show(box);
}

}  // namespace

void DialogShower::Error(QWidget* owner, const QString& text) const {
  ShowBox(*this, owner, QMessageBox::Critical, text, QMessageBox::Ok);
}

void DialogShower::Notice(QWidget* owner, const QString& text) const {
  ShowBox(*this, owner, QMessageBox::NoIcon, text, QMessageBox::Ok);
}

bool DialogShower::AskOkCancel(QWidget* owner, const QString& text) const {
  return ShowBox(*this, owner, QMessageBox::NoIcon, text,
                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool DialogShower::AskYesNo(QWidget* owner, const QString& text) const {
  return ShowBox(*this, owner, QMessageBox::Question, text,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int DialogShower::AskChoice(QWidget* owner, const QString& text, const QString& yesText,
                            const QString& noText, const QString& cancelText) const {
  QMessageBox box(QMessageBox::Question, kAppTitle, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
  box.button(QMessageBox::Yes)->setText(yesText);
  box.button(QMessageBox::No)->setText(noText);
  box.button(QMessageBox::Cancel)->setText(cancelText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = Show(box);
  // A result that is neither Yes nor No, such as the 0 of QDialog::Rejected from a presenter,
  // comes back as Cancel.
  return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : int(QMessageBox::Cancel);
}

}  // namespace rz
