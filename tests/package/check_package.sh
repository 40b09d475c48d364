#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a site would meet it: the files it installs, the
# dependencies dpkg-shlibdeps found, lintian's verdict, and the installed programs started from a throw-away root
# by a user who has no configuration yet.
#   check_package.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/tarvis-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/tarvis_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

# the files a site gets
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for file in /opt/tarvis/vyk /opt/tarvis/zunasrv /opt/tarvis/camsrv /opt/tarvis/vykdb /opt/tarvis/vykreport /opt/tarvis/vyk.ini \
            /opt/tarvis/Tarvis.ttf /opt/tarvis/lib/libprotocol.so /opt/tarvis/include/protocol.h \
            /opt/tarvis/config-template/config.ini /opt/tarvis/config-template/limits.ini \
            /opt/tarvis/config-template/dicts/records.dict /opt/tarvis/config-template/reports/card.frf \
            /usr/bin/tarvis /usr/share/applications/tarvis.desktop \
            /usr/share/icons/hicolor/16x16/apps/tarvis.png /usr/share/icons/hicolor/48x48/apps/tarvis.png \
            /usr/share/icons/hicolor/256x256/apps/tarvis.png /usr/share/icons/hicolor/scalable/apps/tarvis.svg \
            /usr/share/doc/tarvis/copyright /usr/share/doc/tarvis/changelog.gz /usr/share/man/man1/tarvis.1.gz; do
  grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
# nothing of a build tree or of a user's installation
! grep -E '/config/database/|\.sqlite$|\.log$|/build/' "$work/files" || fail "the package carries files it must not"

# the dependencies come from the binaries, and the Qt plugins the program loads are named besides
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6widgets6 libshp2 libsqlite3-0 libcups2 libpq5 libqt6sql6-sqlite qt6-qpa-plugins; do
  grep -q "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# Debian's checker finds no error
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }

# installed into a throw-away root, started by a user without a configuration
root="$work/root"
dpkg-deb -x "$deb" "$root"
home="$work/home"
mkdir -p "$home"
# a clean environment, but for what a sanitizer build needs to report (scripts/test --sanitize)
keep=()
for name in ASAN_OPTIONS UBSAN_OPTIONS; do [ -n "${!name:-}" ] && keep+=("$name=${!name}"); done
run() { env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "${keep[@]}" "$@"; }

out=$(run "$root/opt/tarvis/vykdb" init) || fail "vykdb init: $out"
config="$home/.local/share/tarvis/config"
[ -f "$config/config.ini" ] && [ -f "$config/reports/card.frf" ] || fail "no configuration made from the template"
[ -f "$config/database/vyk.sqlite" ] || fail "vykdb init made no database in $config: $out"
[ -w "$config/config.ini" ] || fail "the user's configuration is not theirs to change"
grep -q "Папка настроек" "$home/.local/state/tarvis/vykdb.log" || fail "the log is not in the user's state folder"

# a configuration the user changed is never overwritten
echo "; changed by the user" >>"$config/config.ini"
status=0
run "$root/opt/tarvis/vykdb" init >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a second vykdb init exited with $status"
grep -q "changed by the user" "$config/config.ini" || fail "the user's config.ini was overwritten"

# XDG_DATA_HOME, when set, holds the configuration
out=$(run XDG_DATA_HOME="$work/data" "$root/opt/tarvis/vykdb" init) || fail "vykdb init with XDG_DATA_HOME: $out"
[ -f "$work/data/tarvis/config/database/vyk.sqlite" ] || fail "XDG_DATA_HOME was not used"

run "$root/opt/tarvis/vykdb" backup "$work/copy.sqlite" >/dev/null || fail "vykdb backup"
help=$(run "$root/opt/tarvis/vykreport" --help 2>&1) || fail "vykreport --help: $help"
grep -q "Usage:" <<<"$help" || fail "vykreport --help said: $help"
# the launcher: a new user's first start gets the database, then the program (here a stand-in that says what it
# was started with); a station configured for a server is not held up by a question to it
printf '#!/bin/sh\necho "vyk started: $*${TARVIS_INIT_FAILURE:+ after: $TARVIS_INIT_FAILURE}"\n' >"$root/opt/tarvis/vyk"
launch() { env -i PATH=/usr/bin:/bin HOME="$1" TARVIS_PROGRAM_DIR="$root/opt/tarvis" QT_QPA_PLATFORM=offscreen \
             "${keep[@]}" ${2:+XDG_DATA_HOME="$2"} sh "$root/usr/bin/tarvis" --from-the-menu; }
out=$(launch "$work/first") || fail "the launcher: $out"
[ "$out" = "vyk started: --from-the-menu" ] || fail "the launcher said: $out"
[ -f "$work/first/.local/share/tarvis/config/database/vyk.sqlite" ] || fail "the launcher made no database"
# a data folder that cannot be made (under a file: even root cannot): the launcher says why, and so does the window
touch "$work/a-file"
out=$(launch "$work/unwritable" "$work/a-file/data" 2>"$work/launcher-said") || fail "the launcher: $out"
grep -q "tarvis: база данных не создана (vykdb init, код 1): .*$work/a-file/data" "$work/launcher-said" ||
  fail "the launcher did not say why vykdb init failed: $(cat "$work/launcher-said")"
[[ "$out" == "vyk started: --from-the-menu after: "*"$work/a-file/data"* ]] || fail "the program was not told: $out"
printf '#!/bin/sh\ntouch "%s"\n' "$work/vykdb-ran" >"$root/opt/tarvis/vykdb"
out=$(launch "$work/first") || fail "the launcher's second start: $out"
[ ! -e "$work/vykdb-ran" ] || fail "the launcher asked for a database that exists"
mkdir -p "$work/server/.local/share/tarvis/config"
printf '[database]\nDriver = QPSQL\nname=vyk\nhost=192.0.2.1\n' >"$work/server/.local/share/tarvis/config/config.ini"
out=$(launch "$work/server") || fail "the launcher on a server station: $out"
[ "$out" = "vyk started: --from-the-menu" ] || fail "the launcher on a server station said: $out"
[ ! -e "$work/vykdb-ran" ] || fail "the launcher asked the server of a server station"
out=$(launch "$work/third") || fail "the launcher: $out"
[ -e "$work/vykdb-ran" ] || fail "the launcher did not make a new user's database"
echo "the package $(basename "$deb") is sound"
