// SPDX-License-Identifier: MIT
#include "ui/gui_call_inbox.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>

namespace rz {
namespace {

QEvent::Type WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

GuiCallInbox::GuiCallInbox(QObject* parent) : QObject(parent) {}

void GuiCallInbox::Post(std::function<void()> call) {
  // The wake event is made before the call is queued, so that the GUI thread's taking
  // of the call (under the lock) also orders the event's allocation before its delete.
  auto* wake = new QEvent(WakeEventType());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(call));
  }
  QCoreApplication::postEvent(this, wake);
}

bool GuiCallInbox::RunOne() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    call = std::move(queue_.front());
    queue_.pop_front();
  }
  call();
  return true;
}

void GuiCallInbox::RunQueued() {
  while (RunOne()) {
  }
}

bool GuiCallInbox::event(QEvent* e) {
  // The lock first: it orders a wake event's making on the posting thread (before its
  // call was queued) before this thread reads the event.
  { std::lock_guard<std::mutex> lock(mutex_); }
  if (e->type() != WakeEventType()) return QObject::event(e);
  // One call per wake event, not all that are queued: calls then run in the order of
  // Qt's event queue, also across inboxes (a job's last track facts reach the map
  // before its end reaches the form).
  RunOne();
  return true;
}

}  // namespace rz
