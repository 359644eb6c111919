// SPDX-License-Identifier: MIT
// The language of the texts shown to the user. The Japanese texts in the source are
// the originals and show as they are; English comes from the gettext catalogue
// "rudazezu2" (share/locale/en/LC_MESSAGES/rudazezu2.mo). A text the catalogue lacks
// shows in Japanese, never empty.
#pragma once

#include <optional>
#include <string>

namespace rz {

enum class Language { Japanese, English };

// "ja", "en" or "auto" (any letter case); nullopt for another word. Auto is resolved
// with LanguageOfLocale.
enum class LanguageChoice { Japanese, English, Auto };
std::optional<LanguageChoice> ParseLanguageChoice(const std::string& word);

// The language the locale names: the first of LANGUAGE (its list of names), LC_ALL,
// LC_MESSAGES and LANG that is set decides; a locale naming neither English nor
// Japanese gives Japanese. `get` reads one variable (getenv by default).
Language LanguageOfLocale(const char* (*get)(const char*) = nullptr);
Language Resolve(LanguageChoice choice);

// Chooses the language of every later text. Call before any thread starts (English
// sets LANGUAGE and the messages locale of the process, which gettext reads).
// `catalogueFolder` overrides where the catalogue is looked for (tests).
void UseLanguage(Language language, const std::string& catalogueFolder = {});
Language CurrentLanguage();

// The folder holding <lang>/LC_MESSAGES/rudazezu2.mo: $RUDAZEZU2_LOCALEDIR, else
// ../share/locale beside the running program when it holds the catalogue, else the
// build tree's.
std::string CatalogueFolder();

// The text to show for a source text: itself in Japanese, its translation in English
// (itself when the catalogue has none).
const char* Translate(const char* source) __attribute__((format_arg(1)));
std::string Translate(const std::string& source);

// Marks a source text for the catalogue where it is defined; it is translated
// where it shows (Translate).
constexpr const char* N_(const char* source) { return source; }

// printf into a string with the translated `format` (the conversions of a source
// text and its translation are the same).
std::string TrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// TrFormat for a text that names `count` things (tracks): English has one form for
// one and one for several (the catalogue's plural forms of `format`), Japanese the
// same text for both.
std::string TrFormatCount(unsigned long count, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace rz
