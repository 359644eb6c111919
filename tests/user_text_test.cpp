// SPDX-License-Identifier: MIT
// The image layer's texts where they show: the values go into the format's %s in
// order, the format comes from the catalogue in English, and a format the catalogue
// lacks shows as its Japanese source with the values in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/user_text.h"
#include "log/text_language.h"
#include "jobs/user_text_render.h"

namespace rz::test {
namespace {

struct FillCase {
  const char* name;
  UserText text;
  const char* filled;
};

class UserTextFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(UserTextFill, ValuesInOrder) { EXPECT_EQ(SourceText(GetParam().text), GetParam().filled); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UserTextFill,
    ::testing::Values(FillCase{"no_values", Say("読み込めません"), "読み込めません"},
                      FillCase{"two_values", Say("ディスクの大きさを %s から %s にしました", "10", "20"),
                               "ディスクの大きさを 10 から 20 にしました"},
                      // A value holding a conversion of its own is put in as it is.
                      FillCase{"value_with_percent", Say("トラック %s: %s", "1", "%s %d"), "トラック 1: %s %d"},
                      FillCase{"percent_sign", Say("%s%% 済み", "50"), "50% 済み"},
                      FillCase{"fewer_values", UserText{"%s と %s", {"a"}}, "a と "},
                      FillCase{"more_values", UserText{"%s", {"a", "b"}}, "a"},
                      FillCase{"verbatim", Verbatim("track 3: cut short %s"), "track 3: cut short %s"},
                      FillCase{"empty", UserText{}, ""}),
    [](const ::testing::TestParamInfo<FillCase>& param) { return std::string(param.param.name); });

class UserTextRender : public ::testing::Test {
 protected:
  void TearDown() override { UseLanguage(Language::Japanese); }
};

TEST_F(UserTextRender, JapaneseIsTheSource) {
  UseLanguage(Language::Japanese);
  EXPECT_EQ(Render(Say("トラック %s: セクタ数が食い違っています", "2-4")), "トラック 2-4: セクタ数が食い違っています");
}

TEST_F(UserTextRender, EnglishFromTheCatalogue) {
  UseLanguage(Language::English);
  EXPECT_EQ(Render(Say("トラック %s: セクタ数が食い違っています", "2-4")), "track 2-4: the sector counts disagree");
  EXPECT_EQ(RenderLines({Say("トラック %s: %s のベタイメージ (%s トラック) の外にあります", "81", "2D", "80"),
                         Say("トラック %s: R=%s はエラーのあるセクタです", "3", "5")}),
            "track 81: outside the 2D raw image (80 tracks)\ntrack 3: R=5 is a sector with an error");
  EXPECT_EQ(Render(Verbatim("読み込めません")), "読み込めません") << "a finished text is not looked up";
}

TEST_F(UserTextRender, AMissingTranslationShowsTheSource) {
  UseLanguage(Language::English);
  EXPECT_EQ(Render(Say("カタログにない所見 %s", "7")), "カタログにない所見 7");
  EXPECT_EQ(RenderLines({}), "");
}

}  // namespace
}  // namespace rz::test
