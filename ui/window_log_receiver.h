// Delivers the log bridge's messages from the job's thread to the form on the GUI
// thread: lines, prompts and error boxes synchronously (the job waits until they are
// handled), the end of the job asynchronously.
#pragma once

#include <atomic>

#include "jobs/log_bridge.h"

namespace rz {

class MainForm;

class WindowLogReceiver : public LogReceiver {
 public:
  explicit WindowLogReceiver(MainForm* form) : form_(form) {}

  void Deliver(LogKind kind, const std::string& text) override;
  Answer Ask(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void JobEnded() override;

  // From now on nothing reaches the form: lines are dropped, prompts cancelled.
  void Detach() { detached_.store(true); }

 private:
  template <typename F>
  void RunOnGuiThread(F&& f);

  MainForm* form_;
  std::atomic<bool> detached_{false};
};

}  // namespace rz
