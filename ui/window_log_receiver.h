// SPDX-License-Identifier: MIT
// Delivers the log bridge's messages from the job's thread to the form on the GUI
// thread: prompts and error boxes synchronously (the job waits until they are
// handled); lines and the end of the job asynchronously, the lines that arrive before
// the GUI thread gets to them handed over together, so that a burst of lines costs
// the window one relayout and one repaint rather than one for each line.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <QString>

#include "log/log_bridge.h"

namespace rz {

class GuiCallInbox;
class MainForm;

class WindowLogReceiver : public LogReceiver {
 public:
  // Made on the GUI thread; its calls go through an inbox owned by the form.
  explicit WindowLogReceiver(MainForm* form);

  void Deliver(LogKind kind, const std::string& text) override;
  Answer Ask(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void JobEnded() override;

  // From now on nothing reaches the form: lines are dropped, prompts cancelled.
  void Detach() { detached_.store(true); }
  // On the GUI thread: handles the calls waiting for it now (the form's closing waits
  // for its job this way, so that a job blocked on a line or prompt can go on).
  void RunQueued();

 private:
  template <typename F>
  void RunOnGuiThread(F&& f);
  // On the GUI thread: hands every line waiting to the form.
  void DrainLines();

  MainForm* form_;
  GuiCallInbox* inbox_;  // a child of the form
  std::atomic<bool> detached_{false};
  std::mutex linesMutex_;
  std::vector<std::pair<LogKind, QString>> lines_;  // waiting for the GUI thread
};

}  // namespace rz
