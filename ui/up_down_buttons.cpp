// SPDX-License-Identifier: MIT
#include "ui/up_down_buttons.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace rz {

// Turns clicks on two stacked arrow buttons and the Up and Down keys into changeRequested(-1) or
// changeRequested(1), holding no value itself. The buttons repeat while held down and refuse the
// focus, so that this widget, which takes it by Tab, is the one that handles the keys.
UpDownButtons::UpDownButtons(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    // Two halves of one field's height, as a spin box's arrows are.
    b->setFixedSize(fontMetrics().height(), (fontMetrics().height() + 8) / 2);
    layout->addWidget(b);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { emit changeRequested(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit changeRequested(1); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize UpDownButtons::sizeHint() const {
  const int w = fontMetrics().height();
  // Halving before doubling matches the buttons exactly: for a font height of 17 each is 12 high,
  // so 24 in all, not 25.
  return {w, ((w + 8) / 2) * 2};
}

void UpDownButtons::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) emit changeRequested(-1);
  else if (event->key() == Qt::Key_Down) emit changeRequested(1);
  else QWidget::keyPressEvent(event);
}

}  // namespace rz
