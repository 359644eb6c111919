// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/terminal_receiver.h"

namespace rz::cli {
namespace {

// A receiver whose stdout and stderr are memory buffers.
class Capture {
 public:
  // open_memstream allocates the buffers itself and stores their address and size in the two
  // variables it is given. Those values are up to date only after the stream is flushed or closed.
  Capture() {
    out_ = open_memstream(&outBuf_, &outSize_);
    err_ = open_memstream(&errBuf_, &errSize_);
  }
  // The streams are closed first, because closing may still write to the buffers. The buffers then
  // belong to the caller and have to be freed.
  ~Capture() {
    std::fclose(out_);
    std::fclose(err_);
    std::free(outBuf_);
    std::free(errBuf_);
  }
  // The setup only lends the two streams, so a Capture must outlive the receiver built from it. No
  // answer descriptor is set here, which leaves the receiver without a terminal to ask on.
  TerminalSetup Setup(bool terminal) const {
    TerminalSetup s;
    s.out = out_;
    s.err = err_;
    s.outIsTerminal = terminal;
    return s;
  }
  std::string Out() {
    // Without the flush the buffer address and size could be out of date or not yet set.
    std::fflush(out_);
    return std::string(outBuf_, outSize_);
  }
  std::string Err() {
    std::fflush(err_);
    return std::string(errBuf_, errSize_);
  }

 private:
  // Opened in the constructor's body and not by an initializer here: the buffer fields below are
  // initialized after these and would overwrite what open_memstream had stored.
  FILE* out_;
  FILE* err_;
  char* outBuf_ = nullptr;
  char* errBuf_ = nullptr;
  size_t outSize_ = 0;
  size_t errSize_ = 0;
};

struct Message {
  LogKind kind;
  const char* text;
};

struct ShowCase {
  const char* what;
  std::vector<Message> messages;
  const char* plain;     // stdout not a terminal
  const char* terminal;  // stdout a terminal
};

// Plays each sequence twice, as a plain stream and as a terminal. A plain stream gets each
// progress text on a line of its own, with direct repeats dropped. A terminal gets the text
// without a line end, and "\r\x1b[K" wipes it before the next one.
TEST(CliTerminalReceiverTest, LinesPiecesAndProgressShowAsTheLogWould) {
  const ShowCase cases[] = {
      {"pieces complete one line",
       {{LogKind::Partial, "Track  0:"}, {LogKind::Line, " 16 sectors."}},
       "Track  0: 16 sectors.\n", "Track  0: 16 sectors.\n"},
      {"an empty line ends pending pieces",
       {{LogKind::Partial, "abc"}, {LogKind::Partial, "def"}, {LogKind::Line, ""}},
       "abcdef\n", "abcdef\n"},
      {"a run of progress lines, then a line that replaces the last",
       {{LogKind::Progress, "転送中 (0%)."},
        {LogKind::Progress, "転送中 (0%)."},
        {LogKind::Progress, "転送中 (51%)."},
        {LogKind::Line, "完了しました."}},
       "転送中 (0%).\n転送中 (51%).\n完了しました.\n",
       "転送中 (0%).\r\x1b[K転送中 (0%).\r\x1b[K転送中 (51%).\r\x1b[K完了しました.\n"},
      {"an empty line after progress keeps it and adds an empty line",
       {{LogKind::Progress, "ROM データを受信中 (26/26)"}, {LogKind::Line, ""}, {LogKind::Line, "終了しました。"}},
       "ROM データを受信中 (26/26)\n\n終了しました。\n",
       "ROM データを受信中 (26/26)\n\n終了しました。\n"},
      {"a piece after progress replaces it once its line completes",
       {{LogKind::Progress, "50%"}, {LogKind::Partial, "Track  1:"}, {LogKind::Line, " unformatted."}},
       "50%\nTrack  1: unformatted.\n", "50%\r\x1b[KTrack  1: unformatted.\n"},
      {"progress texts built from pieces",
       {{LogKind::Partial, "a"}, {LogKind::Progress, "b"}, {LogKind::Line, "c"}},
       "ab\nc\n", "ab\r\x1b[Kc\n"},
      {"the same progress text again after a line shows again",
       {{LogKind::Progress, "p"}, {LogKind::Line, "x"}, {LogKind::Progress, "p"}},
       "p\nx\np\n", "p\r\x1b[Kx\np\n"},
  };
  for (const auto& c : cases) {
    for (bool terminal : {false, true}) {
      Capture cap;
      TerminalReceiver r(cap.Setup(terminal));
      for (const auto& m : c.messages) r.Deliver(m.kind, m.text);
      // Finish comes before the comparison, since it ends a line that is still open.
      r.Finish();
      EXPECT_EQ(cap.Out(), terminal ? c.terminal : c.plain) << c.what << (terminal ? " (terminal)" : " (plain)");
      EXPECT_EQ(cap.Err(), "") << c.what;
    }
  }
}

// Progress and pieces are held without a line end, so something must supply it when the output
// stops. With nothing delivered, Finish must print nothing.
TEST(CliTerminalReceiverTest, FinishEndsWhatIsLeftOpen) {
  struct Case {
    bool terminal;
    std::vector<Message> messages;
    const char* out;
  } cases[] = {
      {true, {{LogKind::Progress, "転送中 (99%)."}}, "転送中 (99%).\n"},
      {false, {{LogKind::Progress, "転送中 (99%)."}}, "転送中 (99%).\n"},
      {false, {{LogKind::Partial, "Track 12:"}}, "Track 12:\n"},
      {true, {}, ""},
  };
  for (const auto& c : cases) {
    Capture cap;
    TerminalReceiver r(cap.Setup(c.terminal));
    for (const auto& m : c.messages) r.Deliver(m.kind, m.text);
    r.Finish();
    r.Finish();  // a second call adds nothing
    EXPECT_EQ(cap.Out(), c.out);
  }
}

// A pipe that plays the user's terminal: answers written in advance.
class AnswerPipe {
 public:
  // The few bytes fit in the pipe's buffer, so writing before anyone reads does not block. Closing
  // the writing end lets the reader see the end of input after the text; with `closeAfter` false a
  // reader would go on waiting.
  explicit AnswerPipe(const std::string& typed, bool closeAfter = true) {
    EXPECT_EQ(::pipe(fds_), 0);
    EXPECT_EQ(::write(fds_[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    if (closeAfter) CloseWriter();
  }
  ~AnswerPipe() {
    ::close(fds_[0]);
    CloseWriter();
  }
  int reader() const { return fds_[0]; }
  void CloseWriter() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    // Marks the end as closed, so the destructor's second call does not close a descriptor number
    // that has since been given to something else.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// The answer comes from --yes, from the missing terminal or from typed text. Case and surrounding
// blanks do not matter, as " YES " shows, and an empty line or the end of input counts as No.
TEST(CliTerminalReceiverTest, PromptsAreAnsweredByTheTerminalOrByYes) {
  struct Case {
    const char* what;
    bool yes;
    const char* typed;  // nullptr: no terminal
    Answer answer;
    const char* out;
  } cases[] = {
      {"--yes answers OK", true, nullptr, Answer::Ok, "ディスクを入れてください\n-> OK (--yes)\n"},
      {"no terminal answers Cancel and says why", false, nullptr, Answer::Cancel,
       "ディスクを入れてください\n-> Cancel (no terminal to ask on; pass --yes to answer OK)\n"},
      {"y", false, "y\n", Answer::Ok, "ディスクを入れてください\n-> OK\n"},
      {"YES", false, " YES \n", Answer::Ok, "ディスクを入れてください\n-> OK\n"},
      {"n", false, "n\n", Answer::Cancel, "ディスクを入れてください\n-> Cancel\n"},
      {"just Enter is No", false, "\n", Answer::Cancel, "ディスクを入れてください\n-> Cancel\n"},
      {"end of input", false, "", Answer::Cancel, "ディスクを入れてください\n-> Cancel\n"},
  };
  for (const auto& c : cases) {
    Capture cap;
    TerminalSetup s = cap.Setup(false);
    s.assumeYes = c.yes;
    std::unique_ptr<AnswerPipe> pipe;
    // The prompt has a pipe of its own, so what the user sees can be checked apart from what goes
    // to the log on standard output.
    int promptPipe[2] = {-1, -1};
    // Without typed text both descriptors keep their defaults, which the receiver treats as having
    // no terminal.
    if (c.typed) {
      pipe = std::make_unique<AnswerPipe>(c.typed);
      ASSERT_EQ(::pipe(promptPipe), 0);
      s.answerFd = pipe->reader();
      s.promptFd = promptPipe[1];
    }
    {
      // The inner block ends the receiver's life before its descriptors are closed and the prompt
      // pipe is read.
      TerminalReceiver r(s);
      EXPECT_EQ(r.Ask("ディスクを入れてください"), c.answer) << c.what;
      r.Finish();
    }
    // The log records the question and the answer, but not the "[y/N]" that only the user needs.
    EXPECT_EQ(cap.Out(), c.out) << c.what;
    if (c.typed) {
      ::close(promptPipe[1]);
      char buf[256];
      ssize_t n = ::read(promptPipe[0], buf, sizeof buf);
      // A failed read returns -1, which would turn into a huge length, so anything not above 0
      // becomes an empty string.
      EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "ディスクを入れてください\n[y/N] ")
          << c.what;
      ::close(promptPipe[0]);
    }
  }
}

TEST(CliTerminalReceiverTest, ATextJustLoggedIsNotRepeatedByItsPrompt) {
  Capture cap;
  TerminalSetup s = cap.Setup(false);
  s.assumeYes = true;
  TerminalReceiver r(s);
  r.Deliver(LogKind::Progress, "転送中 (10%).");
  r.Deliver(LogKind::Line, "ドライブ 1 にディスクを入れてください.");
  // The question is the line that was just shown, so only the answer is added below it.
  EXPECT_EQ(r.Ask("ドライブ 1 にディスクを入れてください."), Answer::Ok);
  // The same text logged again before the next prompt shows again.
  r.Deliver(LogKind::Line, "ドライブ 1 にディスクを入れてください.");
  EXPECT_EQ(r.Ask("ドライブ 1 にディスクを入れてください."), Answer::Ok);
  r.Finish();
  // The text appears twice, once for each delivered line; the two prompts add none of their own.
  EXPECT_EQ(cap.Out(),
            "転送中 (10%).\nドライブ 1 にディスクを入れてください.\n-> OK (--yes)\n"
            "ドライブ 1 にディスクを入れてください.\n-> OK (--yes)\n");
}

TEST(CliTerminalReceiverTest, PromptOnTheTerminalItself) {
  struct Case {
    const char* typed;
    Answer answer;
    const char* out;
  } cases[] = {
      // The user's Enter ends the prompt's line; the shown progress line stays.
      {"y\n", Answer::Ok, "転送中 (10%).\nよろしいですか ?\n[y/N] 終了しました。\n"},
      // The end of input leaves no line end of its own: one is added.
      {"", Answer::Cancel, "転送中 (10%).\nよろしいですか ?\n[y/N] \n-> Cancel\n終了しました。\n"},
  };
  for (const auto& c : cases) {
    Capture cap;
    AnswerPipe typed(c.typed);
    // Standard output is the terminal here and no prompt descriptor is given, so the question goes
    // into the same stream as the log.
    TerminalSetup s = cap.Setup(true);
    s.answerFd = typed.reader();
    TerminalReceiver r(s);
    r.Deliver(LogKind::Progress, "転送中 (10%).");
    EXPECT_EQ(r.Ask("よろしいですか ?"), c.answer);
    r.Deliver(LogKind::Line, "終了しました。");
    r.Finish();
    // The answer comes through a pipe and nothing echoes it. The user's Enter is therefore missing
    // from the captured text, and the next line follows "[y/N] " directly in the first row.
    EXPECT_EQ(cap.Out(), c.out);
  }
}

TEST(CliTerminalReceiverTest, AStopRequestCancelsAPromptThatWaitsForAnAnswer) {
  Capture cap;
  // The writing end stays open, so reading would wait without end if the stop request were not
  // noticed.
  AnswerPipe typed("", /*closeAfter=*/false);  // the user types nothing
  TerminalSetup s = cap.Setup(false);
  s.answerFd = typed.reader();
  TerminalReceiver r(s);
  // Set before the question is asked, so the prompt must look at the request itself and cannot
  // rely on a signal interrupting it.
  RequestStop();
  EXPECT_EQ(r.Ask("よろしいですか ?"), Answer::Cancel);
  // The request is not tied to this receiver; left standing, it could cancel prompts in later
  // tests.
  ClearStop();
  r.Finish();
  EXPECT_NE(cap.Out().find("-> Cancel"), std::string::npos);
}

TEST(CliTerminalReceiverTest, ErrorsGoToStderrAndTheEndIsSignalled) {
  Capture cap;
  TerminalReceiver r(cap.Setup(false));
  r.Deliver(LogKind::Partial, "Track");
  r.ShowError("ファイル名が指定されていません");
  EXPECT_FALSE(r.jobEnded());
  r.JobEnded();
  // The end was reported before this wait, so it has to return at once and must not wait for a
  // second report.
  r.WaitForJobEnd();
  EXPECT_TRUE(r.jobEnded());
  r.Finish();
  EXPECT_EQ(cap.Err(), "rudazezu2-cli: ファイル名が指定されていません\n");
  // The error went to the other stream and left the open piece alone; Finish then ends it with a
  // line end.
  EXPECT_EQ(cap.Out(), "Track\n");
}

}  // namespace
}  // namespace rz::cli
