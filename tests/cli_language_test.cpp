// SPDX-License-Identifier: MIT
// The language of the command line's texts: --lang en gives English, --lang ja and
// the default give Japanese, auto follows the locale, and a locale that names neither
// language gives Japanese. Also the choice of language from the locale variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "log/text_language.h"
#include "support/cli_process.h"

namespace rz::test {
namespace {

// Sets the locale variables for the children started while it lives.
class LocaleVariables {
 public:
  explicit LocaleVariables(const std::map<std::string, std::string>& values) {
    for (const char* name : kNames) {
      if (const char* old = std::getenv(name)) saved_[name] = old;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~LocaleVariables() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved_;
};

// A D88 file of one empty disk named "A".
std::vector<uint8_t> OneDisk() {
  std::vector<uint8_t> d(688, 0);
  d[0] = 'A';
  d[28] = 688 & 0xFF;
  d[29] = 688 >> 8;
  return d;
}

struct LanguageCase {
  const char* name;
  std::vector<std::string> words;  // before the command and its file
  std::map<std::string, std::string> locale;
  bool english;
};

class CliLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CliLanguage, ListHeaderAndFailureInTheChosenLanguage) {
  const LanguageCase& c = GetParam();
  TempFolder folder;
  WriteBytes(folder.File("a.d88"), OneDisk());
  LocaleVariables locale(c.locale);

  std::vector<std::string> list = c.words;
  list.insert(list.end(), {"list", "a.d88"});
  const CliResult listed = RunCli(list, folder.path());
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(c.english ? "Disk name" : "ﾃﾞｨｽｸ名"), std::string::npos) << listed.out;

  std::vector<std::string> check = c.words;
  check.insert(check.end(), {"check", "missing.d88"});
  const CliResult failed = RunCli(check, folder.path());
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find(c.english ? "Cannot open missing.d88 (No such file or directory)." : "missing.d88 を開けません (No such file or directory)."), std::string::npos)
      << failed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CliLanguage,
    ::testing::Values(
        LanguageCase{"en", {"--lang", "en"}, {}, true},
        LanguageCase{"en_after_equals", {"--lang=en"}, {{"LANG", "ja_JP.UTF-8"}}, true},
        LanguageCase{"ja", {"--lang", "ja"}, {{"LANG", "en_US.UTF-8"}}, false},
        // Without --lang the texts stay Japanese whatever the locale says.
        LanguageCase{"default", {}, {{"LANG", "en_US.UTF-8"}}, false},
        LanguageCase{"auto_english_locale", {"--lang", "auto"}, {{"LANG", "en_US.UTF-8"}}, true},
        LanguageCase{"auto_japanese_locale", {"--lang", "auto"}, {{"LANG", "ja_JP.UTF-8"}}, false},
        LanguageCase{"auto_unknown_locale", {"--lang", "auto"}, {{"LANG", "fr_FR.UTF-8"}}, false},
        LanguageCase{"auto_c_locale", {"--lang", "auto"}, {{"LC_ALL", "C"}}, false},
        LanguageCase{"auto_language_list", {"--lang", "auto"}, {{"LANGUAGE", "de:en"}, {"LANG", "ja_JP.UTF-8"}}, true},
        LanguageCase{"auto_lc_messages", {"--lang", "auto"}, {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
                     true}),
    [](const ::testing::TestParamInfo<LanguageCase>& param) { return std::string(param.param.name); });

TEST(CliLanguageOption, AfterTheCommandToo) {
  TempFolder folder;
  const CliResult r = RunCli({"check", "missing.d88", "--lang", "en"}, folder.path());
  EXPECT_NE(r.err.find("Cannot open missing.d88 (No such file or directory)."), std::string::npos) << r.err;
}

// The file tools' failures are whole texts too, in either language.
TEST(CliLanguageOption, FileToolFailureInBothLanguages) {
  TempFolder folder;
  WriteBytes(folder.File("a.d88"), OneDisk());
  const CliResult english = RunCli({"--lang", "en", "rename", "a.d88", "--disk", "5", "X"}, folder.path());
  EXPECT_EQ(english.exitCode, 1);
  EXPECT_NE(english.err.find("a.d88 has no disk 5 (it holds 1 disks)."), std::string::npos) << english.err;
  const CliResult japanese = RunCli({"rename", "a.d88", "--disk", "5", "X"}, folder.path());
  EXPECT_NE(japanese.err.find("a.d88 にディスク 5 はありません (ディスクは 1 枚です)."), std::string::npos)
      << japanese.err;
}

TEST(CliLanguageOption, AnotherWordIsAUsageError) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--lang", "fr", "list", "a.d88"}, {"--lang=", "list", "a.d88"}, {"list", "--lang"}}) {
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.exitCode, 2) << words[0];
    EXPECT_NE(r.err.find("--lang"), std::string::npos) << r.err;
  }
}

TEST(CliLanguageOption, ProgramHelpTellsIt) {
  const CliResult r = RunCli({"--help"});
  EXPECT_NE(r.out.find("--lang en|ja|auto"), std::string::npos) << r.out;
}

// The locale's choice as gettext reads it: LANGUAGE's list first, then LC_ALL,
// LC_MESSAGES and LANG, the first one set deciding.
struct LocaleCase {
  std::map<std::string, std::string> vars;
  Language expected;
};

std::map<std::string, std::string> fakeEnvironment;
const char* FakeGet(const char* name) {
  auto it = fakeEnvironment.find(name);
  return it == fakeEnvironment.end() ? nullptr : it->second.c_str();
}

class LocaleLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleLanguage, FollowsTheVariables) {
  fakeEnvironment = GetParam().vars;
  EXPECT_EQ(LanguageOfLocale(FakeGet), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, LocaleLanguage,
    ::testing::Values(LocaleCase{{}, Language::Japanese}, LocaleCase{{{"LANG", "en_US.UTF-8"}}, Language::English},
                      LocaleCase{{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
                      LocaleCase{{{"LANG", "de_DE.UTF-8"}}, Language::Japanese},
                      LocaleCase{{{"LANG", "C.UTF-8"}}, Language::Japanese},
                      LocaleCase{{{"LANG", "POSIX"}}, Language::Japanese},
                      LocaleCase{{{"LANG", "en"}}, Language::English},
                      LocaleCase{{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
                      LocaleCase{{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
                      LocaleCase{{{"LANGUAGE", "fr:ja:en"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
                      LocaleCase{{{"LANGUAGE", "en_GB:ja"}}, Language::English},
                      // A list naming neither language leaves the choice to the locale.
                      LocaleCase{{{"LANGUAGE", "fr:de"}, {"LANG", "en_US.UTF-8"}}, Language::English},
                      LocaleCase{{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, Language::English}));

TEST(ChoiceWords, OnlyEnJaAuto) {
  EXPECT_EQ(ParseLanguageChoice("en"), LanguageChoice::English);
  EXPECT_EQ(ParseLanguageChoice("JA"), LanguageChoice::Japanese);
  EXPECT_EQ(ParseLanguageChoice("auto"), LanguageChoice::Auto);
  EXPECT_FALSE(ParseLanguageChoice("english").has_value());
  EXPECT_FALSE(ParseLanguageChoice("").has_value());
}

}  // namespace
}  // namespace rz::test
