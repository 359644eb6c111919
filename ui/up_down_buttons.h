// SPDX-License-Identifier: MIT
// An up-down control that stands alone beside its field: two arrow buttons (and the
// arrow keys while it has the focus) that propose a change, -1 for up and +1 for
// down; the form does the stepping itself.
#pragma once

#include <QWidget>

class QToolButton;

namespace rz {

class UpDownButtons : public QWidget {
  Q_OBJECT
 public:
  explicit UpDownButtons(QWidget* parent = nullptr);
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }
  QSize sizeHint() const override;

 signals:
  void changeRequested(int delta);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace rz
