// SPDX-License-Identifier: MIT
#include "jobs/no_disk_prompt.h"

#include <chrono>
#include <thread>

namespace rz {

namespace {

// Waits, waking early for a stop request.
void PauseBeforeRetry() {
  constexpr int kStepMillis = 20;
  // 500 ms in steps of 20 is 25 sleeps, with the stop request checked before each.
  for (int waited = 0; waited < kNoDiskRetryPauseMillis && !StopRequested(); waited += kStepMillis)
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMillis));
}

}  // namespace

Answer NoDiskPrompt::Ask(const std::string& promptLine) {
  const bool automatic = AnswersAutomatically();
  // Tested before asking: with a limit of 3, the fourth no-disk reply ends in Cancel unasked.
  if (automatic && automaticAnswers_ >= kAutomaticNoDiskAnswers) {
    LogPrint("PC88 のドライブ %d にディスクが入っていないため中止しました (自動の応答ではディスクを入れられません).\n",
             drive_ + 1);
    return Answer::Cancel;
  }
  // AskUser shows the last logged text, so this must come directly before it.
  LogPrint("%s", promptLine.c_str());
  const Answer answer = AskUser();
  if (answer != Answer::Ok) return answer;
  if (automatic) ++automaticAnswers_;
  PauseBeforeRetry();
  return answer;
}

}  // namespace rz
