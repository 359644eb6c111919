// SPDX-License-Identifier: MIT
// The prompt that follows a drive's "no disk" reply. A person answers it by putting a
// disk in; an answer given in advance (such as --yes) cannot, so asking again and
// again for it would never end.
#pragma once

#include <string>

#include "log/log_bridge.h"

namespace rz {

// Automatic answers a job gives to no-disk prompts before it gives up.
constexpr int kAutomaticNoDiskAnswers = 3;
// Wait after an OK before the drive is asked again: a drive that has just had a disk
// put in needs a moment, and an empty one is not asked in a tight loop.
constexpr int kNoDiskRetryPauseMillis = 500;

// One per media request loop: counts the automatic answers given in it.
class NoDiskPrompt {
 public:
  explicit NoDiskPrompt(int drive) : drive_(drive) {}

  // Logs `promptLine` (a complete line) and asks it. OK: ask the drive again (after
  // the pause). Cancel: stop. Once kAutomaticNoDiskAnswers automatic answers have
  // been given, the next no-disk reply is not asked: the job logs why it stops and
  // gets Cancel.
  Answer Ask(const std::string& promptLine);

 private:
  int drive_;  // 0 or 1
  int automaticAnswers_ = 0;
};

}  // namespace rz
