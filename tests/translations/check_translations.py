#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the English catalogues against the source texts.

  check_translations.py conversions SOURCE_DIR
      every translation in po/en.po keeps the printf conversions of its source text
      (%d, %s, %.2x, %3d ... the same ones in the same order), and every translation
      in ui/translations/rudazezu2_en.ts keeps its %1, %2 ... and printf conversions.
  check_translations.py complete SOURCE_DIR
      every text the source marks for translation has a translation (re-extracted
      with scripts/update-translations.sh --extract). A text that fails here is new
      or changed: run scripts/update-translations.sh and translate it.
Exit 0 when all is well, 1 with the faults listed, 77 when a tool is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PRINTF = re.compile(r"%(?:\d+\$)?[-+ #0']*(?:\*|\d+)?(?:\.(?:\*|\d+))?"
                    r"(?:hh|h|ll|l|L|q|j|z|Z|t)?[diouxXeEfFgGaAcspn%]")
QT_ARG = re.compile(r"%L?(\d{1,2})")


def printf_conversions(text):
    """The conversions of a printf format in order, positions ("%2$") left out."""
    return [re.sub(r"^%\d+\$", "%", m.group(0)) for m in PRINTF.finditer(text)]


def unquote(s):
    out, i = [], 0
    escapes = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            out.append(escapes.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_po(path):
    """Entries of a .po file: dicts with msgid, msgstr, flags, line."""
    entries, cur, field = [], None, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                if cur:
                    entries.append(cur)
                cur, field = None, None
                continue
            if line.startswith("#~"):
                continue  # obsolete
            if cur is None:
                cur = {"msgid": "", "msgstr": "", "forms": {}, "flags": set(), "line": number}
            if line.startswith("#,"):
                cur["flags"].update(x.strip() for x in line[2:].split(","))
            elif line.startswith("#"):
                continue
            elif line.startswith("msgid_plural "):
                field = "msgid_plural"
                cur[field] = unquote(line[13:].strip()[1:-1])
            elif line.startswith("msgstr["):
                # a text with a form for one and one for several: each form is a translation
                field = "form" + line[7:line.index("]")]
                cur["forms"][field] = unquote(line[line.index("]") + 1:].strip()[1:-1])
            elif line.startswith("msgid "):
                field = "msgid"
                cur[field] = unquote(line[6:].strip()[1:-1])
            elif line.startswith("msgstr "):
                field = "msgstr"
                cur[field] = unquote(line[7:].strip()[1:-1])
            elif line.startswith('"') and field:
                if field.startswith("form"):
                    cur["forms"][field] += unquote(line.strip()[1:-1])
                else:
                    cur[field] += unquote(line.strip()[1:-1])
    if cur:
        entries.append(cur)
    for e in entries:
        # translated only when every form is
        if e["forms"]:
            forms = list(e["forms"].values())
            e["msgstr"] = forms[0] if all(forms) else ""
    return [e for e in entries if e["msgid"] != ""]


def read_ts(path):
    """Messages of a .ts file: (context, source, translation or None when unfinished)."""
    out = []
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            t = message.find("translation")
            finished = t is not None and t.get("type") not in ("unfinished", "obsolete", "vanished")
            out.append((name, message.findtext("source") or "", (t.text or "") if finished else None))
    return out


def check_conversions(src):
    faults = []
    po = os.path.join(src, "po", "en.po")
    for e in read_po(po):
        if not e["msgstr"]:
            continue
        a = printf_conversions(e["msgid"])
        for translation in list(e["forms"].values()) or [e["msgstr"]]:
            b = printf_conversions(translation)
            if a != b:
                faults.append(f"po/en.po:{e['line']}: {e['msgid']!r}: conversions {a} but the translation has {b}")
    ts = os.path.join(src, "ui", "translations", "rudazezu2_en.ts")
    for context, source, translation in read_ts(ts):
        if not translation:
            continue
        if sorted(QT_ARG.findall(source)) != sorted(QT_ARG.findall(translation)):
            faults.append(f"{ts}: {context}: {source!r}: arguments {sorted(QT_ARG.findall(source))} "
                          f"but the translation has {sorted(QT_ARG.findall(translation))}")
        if printf_conversions(source) != printf_conversions(translation):
            faults.append(f"{ts}: {context}: {source!r}: conversions differ")
    return faults


def check_complete(src):
    script = os.path.join(src, "scripts", "update-translations.sh")
    work = tempfile.mkdtemp()
    try:
        run = subprocess.run([script, "--extract", work], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stderr, file=sys.stderr)
            if "is missing" in run.stderr:
                sys.exit(77)
            return ["the extraction failed"]
        translated = {e["msgid"] for e in read_po(os.path.join(src, "po", "en.po"))
                      if e["msgstr"] and "fuzzy" not in e["flags"]}
        faults = [f"po/en.po has no translation of {e['msgid']!r}"
                  for e in read_po(os.path.join(work, "rudazezu2.pot")) if e["msgid"] not in translated]
        done = {(c, s) for c, s, t in read_ts(os.path.join(src, "ui", "translations", "rudazezu2_en.ts")) if t}
        faults += [f"rudazezu2_en.ts has no translation of {s!r} ({c})"
                   for c, s, _ in read_ts(os.path.join(work, "rudazezu2_en.ts")) if (c, s) not in done]
        return faults
    finally:
        shutil.rmtree(work)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("conversions", "complete"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, src = sys.argv[1], sys.argv[2]
    faults = check_conversions(src) if mode == "conversions" else check_complete(src)
    for f in faults:
        print(f)
    if faults and mode == "complete":
        print("\nRun scripts/update-translations.sh, translate the new texts in po/en.po and "
              "ui/translations/rudazezu2_en.ts, and commit both.")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
