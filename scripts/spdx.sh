#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: scripts/spdx.sh --check | --add [FOLDER]
# The licence line "SPDX-License-Identifier: MIT" at the head of every source file of
# ours, in the file's own comment syntax:
#   C++ sources and headers (.cpp .cc .h .hpp .h.in)      // SPDX-License-Identifier: MIT
#   CMake, shell, Python, the bash completion, the udev
#   rule, the desktop entry, debian/rules                  # SPDX-License-Identifier: MIT
#   manual page sources (.1.in)                            .\" SPDX-License-Identifier: MIT
#   Z80 assembler sources (.asm)                           ; SPDX-License-Identifier: MIT
# The line goes first, or second after a "#!" line. Left out: what is generated or
# data rather than code (fuzz corpora, translations, screenshots and icons, the
# Markdown documents, JSON and the tools' configuration files) and the AppStream
# metadata, which states its own licence (CC0-1.0) inside.
#
# --check lists the files without the line in their first three lines; exit 1 if any.
# --add puts the line into those files; files that have it are left alone, so running
# it again changes nothing. FOLDER is the tree to work on (default: this repository).
set -euo pipefail
mode=${1:-}
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
case $mode in --check | --add) ;; *)
  echo "usage: $0 --check | --add [FOLDER]" >&2
  exit 2
  ;;
esac
cd "$root"

# The files of the tree: those git tracks, or every file where there is no git.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -path ./.git -prune -o -path './build*' -prune -o -type f -print | sed 's|^\./||'
  fi
}

# The comment that carries the line in file $1, set in $line (empty for a file left
# out; no subshell, as this runs for every file).
comment_for() {
  line=
  case $1 in
    fuzz/corpus/*) ;;
    *.cpp | *.cc | *.h | *.hpp | *.h.in) line='// SPDX-License-Identifier: MIT' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py | .ci/run | res/completion/* | *.rules | *.desktop | debian/rules)
      line='# SPDX-License-Identifier: MIT' ;;
    *.1.in) line='.\" SPDX-License-Identifier: MIT' ;;
    *.asm) line='; SPDX-License-Identifier: MIT' ;;
  esac
}

# The files that take the line, then in one pass those whose first three lines lack it.
files=()
while IFS= read -r f; do
  comment_for "$f"
  [ -n "$line" ] && [ -f "$f" ] && files+=("$f")
done < <(list_files | sort)
lacking=()
if ((${#files[@]})); then
  # (Empty files have no first line and are passed over.)
  mapfile -t lacking < <(awk '
    FNR == 1 { if (NR > 1 && !found) print name; name = FILENAME; found = 0 }
    /^(\/\/ |# |\.\\" |; )SPDX-License-Identifier: [A-Za-z0-9.+-]+/ { found = 1 }
    FNR >= 3 { nextfile }
    END { if (NR > 0 && !found) print name }' "${files[@]}")
fi

missing=${#lacking[@]}
for f in "${lacking[@]}"; do
  if [ "$mode" = --check ]; then
    echo "$f"
    continue
  fi
  comment_for "$f"
  # Beside the file and renamed over it, keeping its mode: an interrupted run leaves
  # the file as it was.
  tmp=$(mktemp "$f.spdx.XXXXXX")
  if head -n 1 "$f" | grep -q '^#!'; then
    { head -n 1 "$f"; printf '%s\n' "$line"; tail -n +2 "$f"; } >"$tmp"
  else
    { printf '%s\n' "$line"; cat "$f"; } >"$tmp"
  fi
  chmod --reference="$f" "$tmp"
  mv "$tmp" "$f"
  echo "added: $f"
done

if [ "$mode" = --check ] && [ "$missing" -gt 0 ]; then
  echo "spdx: $missing file(s) above lack the SPDX-License-Identifier line (scripts/spdx.sh --add puts it in)" >&2
  exit 1
fi
exit 0
