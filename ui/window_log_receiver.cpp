// SPDX-License-Identifier: MIT
#include "ui/window_log_receiver.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include <QThread>

#include "ui/gui_call_inbox.h"
#include "ui/main_form.h"

namespace rz {

namespace {

// The job's thread waits here until the GUI thread has handled its call (a blocking
// queued delivery, built on our own lock for the same reason as the inbox).
class Handover {
 public:
  // Notifies under the lock: the waiting thread may destroy this the moment it wakes.
  void Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

// Releases the waiting thread even when the call is dropped unrun (its form went away
// with the call still queued).
class FinishOnDrop {
 public:
  explicit FinishOnDrop(std::shared_ptr<Handover> handover) : handover_(std::move(handover)) {}
  ~FinishOnDrop() { handover_->Finish(); }
  FinishOnDrop(const FinishOnDrop&) = delete;
  FinishOnDrop& operator=(const FinishOnDrop&) = delete;

 private:
  std::shared_ptr<Handover> handover_;
};

}  // namespace

WindowLogReceiver::WindowLogReceiver(MainForm* form)
    : form_(form), inbox_(new GuiCallInbox(form)) {}

template <typename F>
void WindowLogReceiver::RunOnGuiThread(F&& f) {
  if (detached_.load()) return;
  if (QThread::currentThread() == form_->thread()) {
    f();
    return;
  }
  auto handover = std::make_shared<Handover>();
  auto guard = std::make_shared<FinishOnDrop>(handover);
  inbox_->Post([this, &f, handover, guard] {
    // Checked again on the GUI thread: the form may have been closed meanwhile.
    if (!detached_.load()) f();
    handover->Finish();
  });
  guard.reset();
  handover->Wait();
}

void WindowLogReceiver::RunQueued() { inbox_->RunQueued(); }

void WindowLogReceiver::Deliver(LogKind kind, const std::string& text) {
  if (detached_.load()) return;
  if (QThread::currentThread() == form_->thread()) {
    DrainLines();
    form_->HandleLogMessage(kind, QString::fromStdString(text));
    return;
  }
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    first = lines_.empty();
    lines_.emplace_back(kind, QString::fromStdString(text));
  }
  // One call takes every line queued until it runs. It is queued before any later
  // prompt, error box or end of the job, so the form sees them in the job's order.
  if (first) inbox_->Post([this] { DrainLines(); });
}

void WindowLogReceiver::DrainLines() {
  std::vector<std::pair<LogKind, QString>> lines;
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    lines.swap(lines_);
  }
  if (!lines.empty() && !detached_.load()) form_->HandleLogMessages(lines);
}

Answer WindowLogReceiver::Ask(const std::string& text) {
  bool ok = false;
  RunOnGuiThread([&] { ok = form_->Ask(QString::fromStdString(text)); });
  // A stop requested while the box was open wins over its answer.
  return ok && !StopRequested() ? Answer::Ok : Answer::Cancel;
}

void WindowLogReceiver::ShowError(const std::string& text) {
  RunOnGuiThread([&] { form_->ShowError(QString::fromStdString(text)); });
}

void WindowLogReceiver::JobEnded() {
  MainForm* form = form_;
  inbox_->Post([form] { form->HandleJobEnded(); });
}

}  // namespace rz
