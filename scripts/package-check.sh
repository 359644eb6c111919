#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: scripts/package-check.sh [BUILD-FOLDER]
# Builds the .deb (in build-package, or with cpack in the given, already configured
# build folder, as scripts/test.sh does with ./build to save a second build), checks it
# with lintian (no errors; the warnings that stay are overridden in
# debian/rudazezu2.lintian-overrides, each with its reason), installs it into a clean
# Debian 12 minbase root, validates the installed desktop entry
# (desktop-file-validate) and AppStream metadata (appstreamcli validate --no-net), and
# runs the installed programs there: rudazezu2-cli --version, the virtual client
# writing a fixture D88 file, rudazezu2-cli list on it, a read from the virtual client
# over a pseudo-terminal, and the window offscreen (--version, then a few seconds of
# running).
#
# The clean root is made once with debootstrap and kept under $RZ_PKGCHECK_CACHE
# (default /var/cache/rudazezu2-pkgcheck), with the packages apt fetched for it, so a
# second run needs no downloads. Each run works on a fresh copy of it. The mirror is
# the one this machine's apt uses (RZ_PKGCHECK_MIRROR names another). Where no root
# can be made (no debootstrap, no mirror), the package is installed on this machine
# itself and removed afterwards (it is left alone if it was installed before).
#
# Needs root (chroot, mount namespaces, apt). Exit status 0 only when every check passed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
cache=${RZ_PKGCHECK_CACHE:-/var/cache/rudazezu2-pkgcheck}

# The Debian mirror this machine's apt already uses: the first "deb" source of a main
# suite (not -security, -updates or -backports) in /etc/apt/sources.list,
# sources.list.d/*.list (one-line form) or sources.list.d/*.sources (deb822). Prints
# nothing when there is none.
apt_mirror() {
  local etc=${RZ_APT_ETC:-/etc/apt}
  local lists=() sources=() f
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do [ -f "$f" ] && lists+=("$f"); done
  for f in "$etc"/sources.list.d/*.sources; do [ -f "$f" ] && sources+=("$f"); done
  {
    # One-line form: deb [options] URI SUITE COMPONENTS...
    ((${#lists[@]})) && awk '
      { sub(/#.*/, "") }
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        if (i + 1 <= NF && $(i + 1) !~ /-/) print $i
      }' "${lists[@]}"
    # deb822: paragraphs of Types, URIs, Suites (and Enabled).
    ((${#sources[@]})) && awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (n = split(suites, s, " "); n > 0; n--) if (s[n] !~ /-/) { split(uris, u, " "); print u[1]; break }
        types = uris = suites = enabled = ""
      }
      FNR == 1 { flush() }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      tolower($1) == "types:"   { $1 = ""; types = $0 }
      tolower($1) == "uris:"    { $1 = ""; uris = $0 }
      tolower($1) == "suites:"  { $1 = ""; suites = $0 }
      tolower($1) == "enabled:" { enabled = tolower($2) }
      END { flush() }' "${sources[@]}"
  } | grep -E '^(https?|ftp|file):' | sed 's|/*$||' | head -n 1 || true
}
mirror=${RZ_PKGCHECK_MIRROR:-$(apt_mirror)}
# A folder given is taken relative to the repository.
build=${1:-build-package}
case $build in /*) ;; *) build=$repo/$build ;; esac
started=$(date +%s)
phase() { echo "== $* ($(( $(date +%s) - started )) s)"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: needs root (chroot and apt)" >&2
  exit 1
fi
# The checkers (scripts/test.sh installs them with the rest of the test tools).
need=()
command -v lintian >/dev/null || need+=(lintian)
command -v desktop-file-validate >/dev/null || need+=(desktop-file-utils)
command -v appstreamcli >/dev/null || need+=(appstream)
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

phase "building the package in $build"
if [ $# -eq 0 ]; then
  # The distribution's compiler and linker flags, hardening included, as dh uses them.
  # CMake reads no CPPFLAGS: they go with the compiler flags.
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRZ_BUILD_TESTS=OFF -DRZ_BUILD_BENCH=OFF -DRZ_BUILD_FUZZ=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >"$build/package-build.log" 2>&1 || {
  tail -n 30 "$build/package-build.log"; echo "package-check: FAIL: the build failed" >&2; exit 1; }
rm -f "$build"/rudazezu2_*.deb
(cd "$build" && cpack -G DEB) >"$build/package-cpack.log" 2>&1 || {
  cat "$build/package-cpack.log"; echo "package-check: FAIL: cpack failed" >&2; exit 1; }
deb=$(ls "$build"/rudazezu2_*.deb)
phase "package built"
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Section Maintainer Depends Recommends

# The libraries the programs link must all be named.
depends=$(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g; s/, */\n/g')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libserialport0; do
  if ! grep -qxF "$lib" <<<"$depends"; then
    echo "package-check: FAIL: Depends lacks $lib" >&2
    exit 1
  fi
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/rudazezu2 ./usr/bin/rudazezu2-cli ./usr/bin/rudazezu2-sim \
         ./usr/share/applications/rudazezu2.desktop \
         ./usr/share/icons/hicolor/scalable/apps/rudazezu2.svg \
         ./usr/share/man/man1/rudazezu2-cli.1.gz ./usr/share/man/man1/rudazezu2-sim.1.gz \
         ./usr/share/man/ja/man1/rudazezu2-cli.1.gz \
         ./usr/share/metainfo/example.rudazezu2.rudazezu2.metainfo.xml \
         ./usr/share/bash-completion/completions/rudazezu2-cli \
         ./usr/share/locale/en/LC_MESSAGES/rudazezu2.mo \
         ./usr/share/rudazezu2/pelko2.bas \
         ./usr/lib/udev/rules.d/60-rudazezu2-ftdi-latency.rules \
         ./usr/share/man/man1/rudazezu2.1.gz \
         ./usr/share/doc/rudazezu2/copyright ./usr/share/doc/rudazezu2/changelog.gz; do
  grep -qxF "$f" <<<"$files" || { echo "package-check: FAIL: $f missing from the package" >&2; exit 1; }
done
if grep -Eq 'gui-stall|_test$|bench' <<<"$files"; then
  echo "package-check: FAIL: a test or benchmark program is in the package" >&2
  exit 1
fi

# lintian works beside the installation below; its verdict is read at the end. Errors
# and warnings fail the check (the package's overrides say which warnings stay, and why).
lintian_log=$build/package-lintian.log
lintian --fail-on error,warning --display-info --show-overrides "$deb" >"$lintian_log" 2>&1 &
lintian_pid=$!
lintian_started=$(date +%s)

# The desktop entry and the AppStream metadata as installed under ROOT (/ or the clean root).
validate_installed() {
  local root=$1
  echo "\$ desktop-file-validate /usr/share/applications/rudazezu2.desktop"
  desktop-file-validate "$root/usr/share/applications/rudazezu2.desktop" || return 1
  echo "\$ appstreamcli validate --no-net /usr/share/metainfo/example.rudazezu2.rudazezu2.metainfo.xml"
  appstreamcli validate --no-net "$root/usr/share/metainfo/example.rudazezu2.rudazezu2.metainfo.xml" || return 1
}

# The checks, run as a plain user of the installed package (inside the root or here).
checks='
set -eu
work=$(mktemp -d)
cd "$work"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "\$ rudazezu2-cli --version"
rudazezu2-cli --version
echo "\$ rudazezu2-sim --record fixture.D88   (stopped with SIGTERM)"
rudazezu2-sim --record fixture.D88 >sim.out 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q "^device:" sim.out && break; sleep 0.1; done
kill -TERM $sim; wait $sim
echo "\$ rudazezu2-cli list fixture.D88"
rudazezu2-cli list fixture.D88 | tee list.out
grep -q "SAMPLE" list.out
echo "\$ rudazezu2-cli --lang en list fixture.D88   (the English catalogue)"
rudazezu2-cli --lang en list fixture.D88 | tee list_en.out
grep -q "Disk name" list_en.out
echo "\$ rudazezu2-cli read copy --name COPY --device ./pc88 --yes   (against rudazezu2-sim)"
rudazezu2-sim --link ./pc88 >sim2.out 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e ./pc88 ] && break; sleep 0.1; done
status=0
timeout 120 rudazezu2-cli read copy --name COPY --device ./pc88 --yes >read.out 2>&1 || status=$?
kill -TERM $sim; wait $sim || true
tail -n 3 read.out
[ "$status" -eq 0 ] || { echo "read failed with status $status"; cat read.out; exit 1; }
rudazezu2-cli list copy.D88 | tee list2.out
grep -q "COPY" list2.out
echo "\$ QT_QPA_PLATFORM=offscreen rudazezu2 --version"
QT_QPA_PLATFORM=offscreen timeout 5 rudazezu2 --version
echo "\$ QT_QPA_PLATFORM=offscreen timeout 3 rudazezu2   (must still be running after 3 s)"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 rudazezu2 >window.out 2>&1 || status=$?
if [ "$status" -ne 124 ]; then echo "the window ended early with status $status"; cat window.out; exit 1; fi
echo "window ran"
cd /; rm -rf "$work"
echo "all checks passed"
'

make_base() {
  # A Debian 12 minbase root with its package lists, made once.
  [ -f "$cache/base/.complete" ] && return 0
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null || return 1
  [ -n "$mirror" ] || { echo "no Debian mirror among apt's sources (RZ_PKGCHECK_MIRROR names one)"; return 1; }
  rm -rf "$cache/base.tmp"
  mkdir -p "$cache"
  echo "== making a Debian 12 minbase root in $cache/base (once)"
  debootstrap --variant=minbase bookworm "$cache/base.tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    echo "debootstrap failed (see $cache/debootstrap.log)"; return 1; }
  chroot "$cache/base.tmp" apt-get update -qq >/dev/null || return 1
  chroot "$cache/base.tmp" apt-get clean
  touch "$cache/base.tmp/.complete"
  rm -rf "$cache/base"
  mv "$cache/base.tmp" "$cache/base" || return 1
}

# Called in a list (check || ...), where errexit does not apply: each step that
# matters passes its status on itself.
check_in_root() {
  local root=$cache/run rc=0
  rm -rf "$root"
  phase "copying the clean root"
  cp -a "$cache/base" "$root" || return 1
  mkdir -p "$cache/archives"
  cp "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
  cp "$deb" "$root/tmp/" || return 1
  # A private mount namespace: /proc and the pseudo-terminals vanish with it.
  unshare --mount --propagation private bash -euc '
    root=$1
    mount -t proc proc "$root/proc"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    echo "== apt-get install ./$(basename "$2") in the clean root"
    deb_name=$(basename "$2")
    # The root is thrown away afterwards: dpkg need not sync every file it unpacks.
    install_package() {
      chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -o DPkg::Options::=--force-unsafe-io "/tmp/$deb_name" >"$root/tmp/apt.log" 2>&1
    }
    # The kept package lists may name versions the mirror has since replaced.
    install_package || { chroot "$root" apt-get update -qq && install_package; } || { cat "$root/tmp/apt.log"; exit 1; }
    grep -c "^Setting up" "$root/tmp/apt.log" | sed "s/^/packages set up: /"
    echo "== checks in the clean root ($(( $(date +%s) - $4 )) s)"
    chroot "$root" /usr/sbin/runuser -u nobody -- /bin/sh -c "$3"
  ' _ "$root" "$deb" "$checks" "$started" || rc=$?
  [ "$rc" -ne 0 ] || validate_installed "$root" || rc=$?
  cp -n "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true
  rm -rf "$root"
  return "$rc"
}

check_on_this_machine() {
  local had=0
  dpkg-query -W -f='${Status}' rudazezu2 2>/dev/null | grep -q "install ok installed" && had=1
  if [ "$had" -eq 1 ]; then
    echo "package-check: rudazezu2 is already installed here; not replacing it" >&2
    return 1
  fi
  echo "== apt-get install $deb on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null || return 1
  local status=0
  runuser -u nobody -- /bin/sh -c "$checks" || status=$?
  [ "$status" -ne 0 ] || validate_installed / || status=$?
  echo "== removing the package"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq rudazezu2 >/dev/null
  return "$status"
}

status=0
if [ "${RZ_PKGCHECK_HOST:-0}" != 1 ] && make_base; then
  check_in_root || status=$?
else
  echo "== no clean root available: checking on this machine"
  check_on_this_machine || status=$?
fi
lintian_status=0
wait "$lintian_pid" || lintian_status=$?
phase "lintian $(basename "$deb") (done $(( $(date +%s) - lintian_started )) s after it started)"
cat "$lintian_log"
grep -Eo '^[EWIPO]: ' "$lintian_log" | sort | uniq -c | sed 's/^ */lintian: /' || true
if [ "$lintian_status" -ne 0 ]; then
  echo "package-check: FAIL: lintian reports errors or warnings (status $lintian_status)" >&2
  status=1
fi
echo "package-check: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $(( $(date +%s) - started )) s"
exit "$status"
