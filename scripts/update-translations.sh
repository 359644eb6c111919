#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Re-extracts the texts to translate and merges them into the English catalogues:
#   po/en.po                         the core's and the command line's texts (gettext)
#   ui/translations/rudazezu2_en.ts  the window's texts (Qt Linguist)
# New texts come in untranslated (po: empty msgstr; ts: type="unfinished"), and the
# test translation_catalogue fails until they are translated; texts no longer in the
# source are dropped. Run it after adding or changing a text, translate what is new
# (any text editor, or linguist for the .ts), and commit both files.
#
#   scripts/update-translations.sh               extract and merge
#   scripts/update-translations.sh --extract DIR only extract, into DIR/rudazezu2.pot
#                                                and DIR/rudazezu2_en.ts (the test)
set -euo pipefail
cd "$(dirname "$0")/.."

command -v xgettext >/dev/null || { echo "xgettext is missing: apt-get install gettext" >&2; exit 1; }
lupdate=$(command -v lupdate 2>/dev/null || echo /usr/lib/qt6/bin/lupdate)
[ -x "$lupdate" ] || { echo "lupdate is missing: apt-get install qt6-l10n-tools" >&2; exit 1; }

# The core and the command line: the log's printf formats (LogPrint), the texts built
# with a translated format (TrFormat, and TrFormatCount with a form for one and one
# for several), texts translated where they show (Translate,
# the prompts and error boxes), texts marked where they are defined (N_) and the
# image layer's findings and refusals (Say: %s only, translated where they show).
extract_po() {
  local sources
  sources=$(cd "$PWD" && ls log/*.cpp jobs/*.cpp link/*.cpp cli/*.cpp image/*.cpp | sort)
  # shellcheck disable=SC2086
  xgettext --from-code=UTF-8 --language=C++ --add-comments=Translators: \
    --keyword= --keyword=LogPrint:1 --keyword=TrFormat:1 --keyword=Translate:1 --keyword=N_:1 \
    --keyword=ShowErrorBox:1 --keyword=AskUserText:1 --keyword=Say:1 --keyword=TrFormatCount:2,2 \
    --flag=LogPrint:1:c-format --flag=TrFormat:1:c-format --flag=Say:1:c-format --flag=TrFormatCount:2:c-format \
    --package-name=rudazezu2 --no-wrap --sort-by-file --add-location=file -o "$1" $sources 2>/dev/null
}

# The window: tr() across ui/ (the tools and tests are no part of it).
extract_ts() {
  "$lupdate" -silent -no-obsolete -locations none -source-language ja -target-language en \
    -I . ui/*.cpp ui/*.h -ts "$1"
}

if [ "${1:-}" = "--extract" ]; then
  mkdir -p "$2"
  extract_po "$2/rudazezu2.pot"
  rm -f "$2/rudazezu2_en.ts"
  extract_ts "$2/rudazezu2_en.ts"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extract_po "$work/rudazezu2.pot"
if [ -f po/en.po ]; then
  # (the progress lines end in a carriage return on purpose: gettext's warning on it is dropped)
  { msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching --add-location=file --lang=en po/en.po "$work/rudazezu2.pot"
    msgattrib --no-obsolete --no-wrap -o po/en.po po/en.po; } 2> >(grep -v "escape sequence" >&2)
  # No creation date: it would change on every run and clash when branches merge.
  sed -i '/^"POT-Creation-Date: /d' po/en.po
else
  # (msginit would fill an English catalogue with the Japanese texts themselves)
  sed -e 's/charset=CHARSET/charset=UTF-8/' -e 's/^"Language: /"Language: en/' "$work/rudazezu2.pot" >po/en.po
fi
mkdir -p ui/translations
extract_ts ui/translations/rudazezu2_en.ts

# (msgattrib prints the header entry too)
count() { local n; n=$(msgattrib "$@" po/en.po 2>/dev/null | grep -c '^msgid ' || true); echo $((n > 0 ? n - 1 : 0)); }
untranslated_ts=$(grep -c 'type="unfinished"' ui/translations/rudazezu2_en.ts || true)
echo "po/en.po: $(count --untranslated) untranslated, $(count --only-fuzzy) fuzzy (check and unmark);" \
  "ui/translations/rudazezu2_en.ts: $untranslated_ts untranslated"
