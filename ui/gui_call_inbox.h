// SPDX-License-Identifier: MIT
// Runs calls handed over from the job's thread on the GUI thread, in the order they
// were posted, also between several inboxes posted to from one thread. The calls travel through a queue under our own lock; Qt's event queue
// only wakes the GUI thread. So every hand-over is one that a thread checker can
// follow, which Qt's own locks are not when Qt is built without it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

class QEvent;

namespace rz {

class GuiCallInbox : public QObject {
 public:
  // Lives on the thread of its parent, and goes away with it.
  explicit GuiCallInbox(QObject* parent);
  // Calls still queued are dropped unrun: what they captured is destroyed.
  ~GuiCallInbox() override = default;
  GuiCallInbox(const GuiCallInbox&) = delete;
  GuiCallInbox& operator=(const GuiCallInbox&) = delete;

  // From any thread.
  void Post(std::function<void()> call);
  // On the inbox's thread: runs everything queued so far.
  void RunQueued();

 protected:
  bool event(QEvent* e) override;

 private:
  bool RunOne();  // false when nothing was queued

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace rz
