// SPDX-License-Identifier: MIT
// The system's message boxes (caption "RUDAZEZU2") and the one place where a modal
// dialog is shown, so that a test or the screenshot run can stand in for the user.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace rz {

class DialogShower {
 public:
  // Shows a modal dialog and returns its result (QDialog::exec by default; for a
  // message box, the standard button pressed).
  using Presenter = std::function<int(QDialog&)>;

  void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
  int Show(QDialog& dialog) const;

  // Error icon, OK button.
  void Error(QWidget* owner, const QString& text) const;
  // No icon, OK button.
  void Notice(QWidget* owner, const QString& text) const;
  // No icon, OK and Cancel; true for OK.
  bool AskOkCancel(QWidget* owner, const QString& text) const;
  // Question icon, Yes and No; true for Yes.
  bool AskYesNo(QWidget* owner, const QString& text) const;
  // Question icon, three choices: the Yes, No and Cancel buttons with the texts given.
  // Returns QMessageBox::Yes, No or Cancel.
  int AskChoice(QWidget* owner, const QString& text, const QString& yesText, const QString& noText,
                const QString& cancelText) const;

 private:
  Presenter presenter_;
};

}  // namespace rz
