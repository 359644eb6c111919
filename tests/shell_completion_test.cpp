// SPDX-License-Identifier: MIT
// The bash completion of the command line, run in bash as bash runs it: the words it
// offers after each part of a command line, and that its options are the ones each
// command's help names (a new option or command that the completion lacks shows here).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "support/cli_process.h"

namespace rz::test {
namespace {

using Words = std::set<std::string>;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the completion offers for `line` (the word being completed is the last one,
// empty after a trailing space), run in `folder`.
Words Complete(const std::string& line, const std::string& folder = ".") {
  std::string script = "cd " + Quote(folder) + " && source " + Quote(std::string(RZ_SOURCE_DIR) + "/res/completion/rudazezu2-cli") +
                       " && COMP_LINE=" + Quote(line) + " && read -r -a COMP_WORDS <<<\"$COMP_LINE\"";
  if (line.empty() || line.back() == ' ') script += " && COMP_WORDS+=('')";
  script += " && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _rudazezu2_cli 2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"";
  Words words;
  if (FILE* p = ::popen(("bash --norc --noprofile -c " + Quote(script)).c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
      std::string w = buf;
      while (!w.empty() && (w.back() == '\n' || w.back() == '\r')) w.pop_back();
      if (!w.empty()) words.insert(w);
    }
    ::pclose(p);
  }
  return words;
}

// The options a command's help lists in its label column.
Words OptionsInHelp(const std::string& command) {
  const CliResult help = RunCli({command, "--help"});
  Words options = {"--help"};
  std::istringstream lines(help.out);
  const std::regex option("--[a-z][a-z0-9-]*");
  for (std::string line; std::getline(lines, line);) {
    // "  --disk N" or, with a short form, "  -o, --out OUT".
    if (line.rfind("  --", 0) != 0 && line.rfind("  -", 0) != 0) continue;
    const std::string label = line.substr(2, 21);
    for (std::sregex_iterator it(label.begin(), label.end(), option), end; it != end; ++it) options.insert(it->str());
  }
  return options;
}

TEST(ShellCompletion, OffersEachCommandsOptionsAsItsHelpNamesThem) {
  for (const cli::CommandInfo& command : cli::Commands()) {
    EXPECT_EQ(Complete(std::string("rudazezu2-cli ") + command.name + " --"), OptionsInHelp(command.name))
        << command.name;
  }
}

TEST(ShellCompletion, OffersTheCommandsFirst) {
  Words expected = {"--help", "--version", "--lang"};
  for (const cli::CommandInfo& command : cli::Commands()) expected.insert(command.name);
  EXPECT_EQ(Complete("rudazezu2-cli "), expected);
  EXPECT_EQ(Complete("rudazezu2-cli up"), (Words{"upload-client", "upload-loader"}));
}

TEST(ShellCompletion, OffersValuesAndImageFiles) {
  TempFolder folder;
  for (const char* name : {"games.D88", "old.d88", "fm7.D77", "notes.txt", "x.d78"}) WriteBytes(folder.File(name), {});
  ASSERT_EQ(std::system(("mkdir " + Quote(folder.File("disks"))).c_str()), 0);
  const struct {
    const char* line;
    Words offered;
  } cases[] = {
      {"rudazezu2-cli read ", {"games.D88", "old.d88", "fm7.D77", "disks"}},
      {"rudazezu2-cli list g", {"games.D88"}},
      {"rudazezu2-cli files f", {"fm7.D77"}},
      {"rudazezu2-cli hello ", {}},
      {"rudazezu2-cli hello --rate ", {"9600", "19200"}},
      {"rudazezu2-cli --lang ", {"en", "ja", "auto"}},
      {"rudazezu2-cli --lang en read ", {"games.D88", "old.d88", "fm7.D77", "disks"}},
      {"rudazezu2-cli read x.D88 --media 2", {"2d", "2dd", "2hd"}},
      {"rudazezu2-cli write x.D88 --drive ", {"1", "2"}},
      {"rudazezu2-cli roms --out ", {"disks"}},
      {"rudazezu2-cli write x.D88 --disk ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Complete(c.line, folder.path()), c.offered) << c.line;
}

}  // namespace
}  // namespace rz::test
