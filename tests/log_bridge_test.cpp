// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "log/log_bridge.h"

namespace rz {
namespace {

struct KindCase {
  const char* input;
  LogKind kind;
  const char* text;
};

TEST(LogBridgeTest, KindAndTrimmingFollowTheLastCharacters) {
  const KindCase cases[] = {
      {"Track  12:", LogKind::Partial, "Track  12:"},
      {"転送中 (5%).\r", LogKind::Progress, "転送中 (5%)."},
      {"\n", LogKind::Line, ""},
      {"\n\n", LogKind::Line, ""},
      {"abc\r\n", LogKind::Line, "abc"},
      {"abc\t\n", LogKind::Line, "abc"},
      {"\nError1: -2\n", LogKind::Line, "\nError1: -2"},
      {"", LogKind::Partial, ""},
      {"ab\x7f", LogKind::Partial, "ab"},
      {"\x83\x41", LogKind::Partial, "\x83\x41"},
  };
  for (const auto& c : cases) {
    std::string text = c.input;
    EXPECT_EQ(ClassifyLogText(text), c.kind) << c.input;
    EXPECT_EQ(text, c.text) << c.input;
  }
}

}  // namespace
}  // namespace rz
