// SPDX-License-Identifier: MIT
#include "log/text_language.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rz {

namespace {

constexpr const char* kDomain = "rudazezu2";
std::atomic<Language> language{Language::Japanese};

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The language one locale name ("en_GB.UTF-8", "ja", "C") stands for, if either.
std::optional<Language> LanguageOfName(const std::string& name) {
  const std::string lang = Lower(name.substr(0, name.find_first_of("_.@")));
  if (lang == "en") return Language::English;
  if (lang == "ja") return Language::Japanese;
  return std::nullopt;
}

const char* GetEnv(const char* name) { return std::getenv(name); }

bool HasCatalogue(const std::string& folder) {
  struct stat st{};
  const std::string mo = folder + "/en/LC_MESSAGES/" + kDomain + ".mo";
  return ::stat(mo.c_str(), &st) == 0;
}

}  // namespace

std::optional<LanguageChoice> ParseLanguageChoice(const std::string& word) {
  const std::string w = Lower(word);
  if (w == "ja") return LanguageChoice::Japanese;
  if (w == "en") return LanguageChoice::English;
  if (w == "auto") return LanguageChoice::Auto;
  return std::nullopt;
}

Language LanguageOfLocale(const char* (*get)(const char*)) {
  if (get == nullptr) get = GetEnv;
  if (const char* list = get("LANGUAGE"); list != nullptr && *list != '\0') {
    // gettext's own list of preferences: the first name we have decides.
    std::string names = list;
    size_t start = 0;
    while (start <= names.size()) {
      size_t end = names.find(':', start);
      if (end == std::string::npos) end = names.size();
      if (auto found = LanguageOfName(names.substr(start, end - start))) return *found;
      start = end + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = get(name);
    if (value == nullptr || *value == '\0') continue;
    return LanguageOfName(value).value_or(Language::Japanese);
  }
  return Language::Japanese;
}

Language Resolve(LanguageChoice choice) {
  switch (choice) {
    case LanguageChoice::Japanese: return Language::Japanese;
    case LanguageChoice::English: return Language::English;
    case LanguageChoice::Auto: break;
  }
  return LanguageOfLocale();
}

std::string CatalogueFolder() {
  if (const char* dir = std::getenv("RUDAZEZU2_LOCALEDIR"); dir != nullptr && *dir != '\0') return dir;
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string path(exe, static_cast<size_t>(n));
    const std::string installed = path.substr(0, path.rfind('/')) + "/../share/locale";
    if (HasCatalogue(installed)) return installed;
  }
#ifdef RZ_BUILD_LOCALE_DIR
  return RZ_BUILD_LOCALE_DIR;
#else
  return "/usr/share/locale";
#endif
}

void UseLanguage(Language chosen, const std::string& catalogueFolder) {
  language.store(chosen);
  if (chosen != Language::English) return;
  const std::string folder = catalogueFolder.empty() ? CatalogueFolder() : catalogueFolder;
  ::bindtextdomain(kDomain, folder.c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  // gettext picks the catalogue by LANGUAGE, but ignores it under the plain "C"
  // messages locale, which is what a program has before it sets one.
  ::setenv("LANGUAGE", "en", 1);
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
    std::setlocale(LC_MESSAGES, "C.UTF-8");
}

Language CurrentLanguage() { return language.load(); }

const char* Translate(const char* source) {
  if (language.load() != Language::English || source == nullptr || *source == '\0') return source;
  return ::dgettext(kDomain, source);
}

std::string Translate(const std::string& source) { return Translate(source.c_str()); }

namespace {

std::string FormatWith(const char* translated, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, translated, args);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), translated, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

}  // namespace

std::string TrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatWith(Translate(format), args);
  va_end(args);
  return text;
}

std::string TrFormatCount(unsigned long count, const char* format, ...) {
  const char* form = language.load() == Language::English ? ::dngettext(kDomain, format, format, count) : format;
  va_list args;
  va_start(args, format);
  std::string text = FormatWith(form, args);
  va_end(args);
  return text;
}

}  // namespace rz
