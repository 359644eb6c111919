#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the URI of the machine-readable copyright format, as the copyright files of
# the packages installed on this machine give it (the one most of them use), so that
# the repository need not name the host that publishes it. Fails when none gives one.
set -euo pipefail
uri=$(grep -h '^Format: ' /usr/share/doc/*/copyright 2>/dev/null | sed 's/^Format: *//; s/[[:space:]]*$//' |
  grep '/copyright-format/1.0/$' | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }' || true)
[ -n "$uri" ] || { echo "no installed package's copyright file names the copyright format" >&2; exit 1; }
echo "$uri"
