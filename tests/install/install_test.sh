#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the desktop layout (desktop entry, icons,
# AppStream metadata, manual page, assets) with the validators, then runs the installed program headless
# from another folder: it must find its assets under the prefix, never in the source tree.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1 source=$2 id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

for f in bin/terminus share/terminus/Scenes/GameScene.json share/terminus/Fonts/Fonts.json \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/man/man6/terminus.6.gz; do
  [ -f "$prefix/$f" ] || fail "the install lacks $f"
done
[ -x "$prefix/bin/terminus" ] || fail "bin/terminus is not executable"
diff -r "$source/assets" "$prefix/share/terminus" >/dev/null || fail "share/terminus differs from the sources' assets"

# Each PNG icon is a PNG of its folder's size.
for dir in "$prefix"/share/icons/hicolor/*x*/; do
  size=$(basename "$dir")
  python3 - "$dir/apps/$id.png" "$size" <<'PY' || fail "icon $size"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h = struct.unpack(">II", data[16:24])
assert f"{w}x{h}" == sys.argv[2], f"{w}x{h} in the {sys.argv[2]} folder"
PY
done
[ "$(ls -d "$prefix"/share/icons/hicolor/*x*/ | wc -l)" -ge 6 ] || fail "fewer than six PNG sizes"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" \
  || fail "the metainfo does not launch the desktop entry"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop entry does not name the icon"
man=$(gzip -dc "$prefix/share/man/man6/terminus.6.gz")
grep -q '^\.TH TERMINUS "6"' <<<"$man" || fail "the manual page is not in section 6"
for option in headless data-dir export-save import-save; do
  grep -q -- "-\\\\-${option//-/\\\\-}" <<<"$man" || fail "the manual page lacks --$option"
done

# The installed program, run from elsewhere, uses the prefix's assets.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
[ "$("$prefix/bin/terminus" --version)" = "terminus $(sed -n 's/^project(Terminus VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ] \
  || fail "--version"
"$prefix/bin/terminus" --headless --seconds 2 --speed 4 --data-dir "$work/data" >"$work/out" 2>"$work/err" \
  || { cat "$work/err"; fail "the installed program's headless run"; }
python3 - "$work/out" <<'PY' || fail "the summary line"
import json, sys
summary = json.loads(open(sys.argv[1]).read().strip().splitlines()[-1])
assert summary["procedure"] == "ProcedureGame", summary
assert summary["game_seconds"] >= 2, summary
PY

# Without share/terminus it names where it looked and stops; --assets still chooses a folder.
mv "$prefix/share/terminus" "$prefix/share/terminus.away"
if "$prefix/bin/terminus" --headless --seconds 1 --data-dir "$work/data2" >/dev/null 2>"$work/err"; then
  fail "ran without an asset folder"
else
  [ $? -eq 1 ] || fail "a missing asset folder exits 1"
fi
grep -q "no asset folder was found (tried '$prefix/share/terminus')" "$work/err" || { cat "$work/err"; fail "the missing folder's message"; }
"$prefix/bin/terminus" --headless --seconds 1 --assets "$prefix/share/terminus.away" --data-dir "$work/data3" >/dev/null 2>"$work/err" \
  || { cat "$work/err"; fail "--assets"; }
echo "install: ok"
