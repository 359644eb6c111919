// SPDX-License-Identifier: MIT
// What a front end says when a job did not do what was asked: the link error that
// ended it in words, and the line that closes the log.
#pragma once

#include <string>

#include "jobs/job_runner.h"

namespace rz {

// A link error code (-1 to -6) in plain English words: the command line's summary.
const char* LinkErrorWords(int code);
// The same words in the user's language: the log.
std::string LinkErrorText(int code);

// The line that closes the log of a job that failed, was refused or was stopped: what
// did not complete and, when a link error ended it (LastLinkFailure), that error in
// words. Empty for a job that did what was asked.
std::string JobEndSummary(int mode, JobOutcome outcome);

}  // namespace rz
