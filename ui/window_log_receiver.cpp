#include "ui/window_log_receiver.h"

#include <QMetaObject>
#include <QThread>

#include "ui/main_form.h"

namespace rz {

template <typename F>
void WindowLogReceiver::RunOnGuiThread(F&& f) {
  if (detached_.load()) return;
  if (QThread::currentThread() == form_->thread()) {
    f();
    return;
  }
  // Checked again on the GUI thread: the form may have been closed meanwhile.
  QMetaObject::invokeMethod(
      form_, [this, &f] { if (!detached_.load()) f(); }, Qt::BlockingQueuedConnection);
}

void WindowLogReceiver::Deliver(LogKind kind, const std::string& text) {
  RunOnGuiThread([&] { form_->HandleLogMessage(kind, QString::fromStdString(text)); });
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
  QMetaObject::invokeMethod(form, [form] { form->HandleJobEnded(); }, Qt::QueuedConnection);
}

}  // namespace rz
