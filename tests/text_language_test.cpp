// SPDX-License-Identifier: MIT
// The core's texts in English: the log's formats, the prompts and error boxes come
// from the gettext catalogue with their conversions filled in, and a text the
// catalogue lacks shows as its Japanese source, never as an empty line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::test {
namespace {

class Recorder : public LogReceiver {
 public:
  void Deliver(LogKind, const std::string& text) override { lines.push_back(text); }
  Answer Ask(const std::string& text) override {
    asked.push_back(text);
    return Answer::Ok;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void JobEnded() override {}
  std::vector<std::string> lines, asked, errors;
};

class TextLanguage : public ::testing::Test {
 protected:
  void SetUp() override { SetLogTarget(&recorder_); }
  void TearDown() override {
    SetLogTarget(nullptr);
    UseLanguage(Language::Japanese);
  }
  Recorder recorder_;
};

TEST_F(TextLanguage, JapaneseShowsTheSourceTexts) {
  UseLanguage(Language::Japanese);
  LogPrint("通信ポート %d, %d bps で接続します.\n\n", 1, 19200);
  ShowErrorBox("ファイル名が指定されていません");
  EXPECT_EQ(recorder_.lines.at(0), "通信ポート 1, 19200 bps で接続します.");
  EXPECT_EQ(recorder_.errors.at(0), "ファイル名が指定されていません");
}

TEST_F(TextLanguage, EnglishComesFromTheCatalogue) {
  UseLanguage(Language::English);
  LogPrint("通信ポート %d, %d bps で接続します.\n\n", 1, 19200);
  LogPrint("転送中 (%d%%).\r", 42);
  ShowErrorBox("ファイル名が指定されていません");
  AskUserText(TrFormat("PC88 のドライブ %d にディスクを入れてキーを押してください.\n", 2));
  EXPECT_EQ(recorder_.lines.at(0), "Connecting on COM port 1 at 19200 bps.");
  EXPECT_EQ(recorder_.lines.at(1), "Sending (42%).");
  EXPECT_EQ(recorder_.errors.at(0), "No file name given");
  EXPECT_EQ(recorder_.asked.at(0), "Put a disk in drive 2 of the PC-8801 and press a key.\n");
}

// A line that names tracks says "Track 9 has" for one and "Tracks 3, 5 have" for
// several; the Japanese line is the same for both.
TEST_F(TextLanguage, OneTrackOrSeveral) {
  struct Case {
    Language language;
    unsigned long count;
    const char* tracks;
    const char* text;
    const char* shown;
  };
  const char* beyond = "トラック %s はメディアのトラック数 (%d) を越えるため書き込みません.\n";
  const char* disagree = "トラック %s はセクタ数が食い違っているため, 先頭のセクタが示す数だけ書き込みます.\n";
  const Case cases[] = {
      {Language::English, 1, "100", beyond, "Track 100 lies beyond the 84 tracks of the media and is not written.\n"},
      {Language::English, 2, "84-85", beyond, "Tracks 84-85 lie beyond the 84 tracks of the media and are not written.\n"},
      {Language::English, 1, "9", disagree,
       "Track 9 has sector counts that disagree; only as many sectors as the first one gives are written.\n"},
      {Language::English, 2, "3, 5", disagree,
       "Tracks 3, 5 have sector counts that disagree; only as many sectors as the first one gives are written.\n"},
      {Language::Japanese, 1, "100", beyond, "トラック 100 はメディアのトラック数 (84) を越えるため書き込みません.\n"},
      {Language::Japanese, 2, "84-85", beyond, "トラック 84-85 はメディアのトラック数 (84) を越えるため書き込みません.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    UseLanguage(c.language);
    EXPECT_EQ(TrFormatCount(c.count, c.text, c.tracks, 84), c.shown);
  }
}

TEST_F(TextLanguage, AMissingTranslationShowsTheSource) {
  UseLanguage(Language::English);
  LogPrint("カタログにない行 %d\n", 7);
  ShowErrorBox("カタログにない知らせ");
  EXPECT_EQ(recorder_.lines.at(0), "カタログにない行 7");
  EXPECT_EQ(recorder_.errors.at(0), "カタログにない知らせ");
  EXPECT_STREQ(Translate(""), "");
}

TEST_F(TextLanguage, AFolderWithoutTheCatalogueShowsTheSource) {
  UseLanguage(Language::English, "/nonexistent/locale");
  LogPrint("通信ポート %d, %d bps で接続します.\n", 1, 9600);
  EXPECT_EQ(recorder_.lines.at(0), "通信ポート 1, 9600 bps で接続します.");
  UseLanguage(Language::English, CatalogueFolder());
}

}  // namespace
}  // namespace rz::test
