// SPDX-License-Identifier: MIT
// The only path from a running job to the user: formatted log lines, OK/Cancel
// prompts, error boxes and the end-of-job signal, delivered to a pluggable receiver
// (the window, the terminal, or a test).
#pragma once

#include <atomic>
#include <string>

namespace rz {

// How a logged text shows, decided by its last character.
enum class LogKind : int {
  JobEnd = 0,    // the job has ended (no text)
  Partial = 1,   // continues the current line, not shown yet
  Progress = 2,  // ends the current line; the next line with text replaces it
  Line = 3,      // ends the current line
};

enum class Answer { Ok, Cancel };

// Where the log bridge delivers. Deliver, Ask and ShowError are called on the job's
// thread and must return only once the user has seen (or answered) them.
class LogReceiver {
 public:
  virtual ~LogReceiver() = default;
  virtual void Deliver(LogKind kind, const std::string& text) = 0;
  // An OK/Cancel box without icon, caption "RUDAZEZU2".
  virtual Answer Ask(const std::string& text) = 0;
  // An error box with an OK button, caption "RUDAZEZU2".
  virtual void ShowError(const std::string& text) = 0;
  // The job's last act; may be delivered asynchronously.
  virtual void JobEnded() = 0;
  // Whether Ask answers by itself (a standing answer given in advance) rather than
  // by a person who can act on the prompt, such as putting a disk in a drive.
  virtual bool AnswersAutomatically() const { return false; }
};

constexpr int kLogTextSize = 2048;

// The receiver of every later message; nullptr drops them.
void SetLogTarget(LogReceiver* target);
LogReceiver* LogTarget();

// printf-style; the last character decides the kind ("\n" line, "\r" progress,
// anything else a piece). Trailing control characters are removed; a text longer
// than the buffer is cut. Always returns 0.
int LogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows the last logged text as an OK/Cancel prompt.
Answer AskUser();
// Shows the given text as an OK/Cancel prompt (the uploads' own prompts).
Answer AskUserText(const std::string& text);
// Whether the log target answers prompts by itself (LogReceiver::AnswersAutomatically).
bool AnswersAutomatically();
// Shows an error box owned by the log target.
void ShowErrorBox(const std::string& text);
// Posts the end-of-job signal.
void PostJobEnd();

// The last text handed to the receiver, its line end removed.
const char* LogText();

// Ends a line built from pieces that has not been completed (a track's line cut short
// by a failure), so that the next message starts a line of its own. Nothing when no
// such line is open.
void EndOpenLine();

// Whether diagnostic (English) lines are written; set by the job runner.
extern std::atomic<bool> verboseOn;

// A request to stop the running job cleanly (Ctrl-C, the window's close or stop).
// The link checks it between characters and ends the operation as a line failure
// would, so the port and the file are closed by their owners and an unfinished disk
// keeps its marker.
void RequestStop();
void ClearStop();
bool StopRequested();
// The same request as a flag for the file layer's writers, which poll it.
const std::atomic<bool>* StopFlag();

// What the serial line showed when it last failed ("line: ..."), kept for a front
// end's failure summary; cleared at the start of every job and when the line works
// again.
void NoteLineDiagnosis(const std::string& text);
void ClearLineDiagnosis();
std::string LastLineDiagnosis();

// The result of the last packet exchange that the link noted: a negative link code
// after a failure, kept for a front end's failure summary; 0 once a later exchange
// worked, and at the start of every job. (A stop request is no link error and is not
// noted.)
void NoteLinkResult(int code);
void ClearLinkFailure();
int LastLinkFailure();

// Splits a formatted text into its kind and its trimmed text, as LogPrint does.
LogKind ClassifyLogText(std::string& text);

}  // namespace rz
