#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks its files and its dependencies: the
# runtime libraries (from dpkg-shlibdeps) and the font packages, no development package. The program
# unpacked from it runs headless.
# Usage: package_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1 id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|/$||' >"$work/files"
for f in ./usr/bin/terminus ./usr/share/terminus/Scenes/GameScene.json ./usr/share/terminus/Fonts/Fonts.json \
         ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/256x256/apps/$id.png \
         ./usr/share/man/man6/terminus.6.gz; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done
if grep -vE '^\./usr(/bin(/terminus)?|/share(/.*)?)?$|^\.$' "$work/files"; then fail "files outside usr/bin/terminus and usr/share"; fi
if grep -E '\.(a|h|o|so)$|terminus_tests|_bench$' "$work/files"; then fail "build products other than the program"; fi

[ "$(dpkg-deb --field "$deb" Package)" = terminus ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Section)" = games ] || fail "section"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
names=$(sed -e 's/ *([^)]*)//g' -e 's/ *| */\n/g' -e 's/, */\n/g' <<<"$depends")
for p in libc6 libstdc++6 libsqlite3-0 libcurl4 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 fonts-wqy-microhei fonts-font-awesome; do
  grep -qxF "$p" <<<"$names" || fail "Depends lacks $p"
done
if grep -E -- '-dev$' <<<"$names"; then fail "Depends names a development package"; fi

dpkg-deb --extract "$deb" "$work/root"
mkdir "$work/elsewhere" && cd "$work/elsewhere"
"$work/root/usr/bin/terminus" --headless --seconds 1 --data-dir "$work/data" >"$work/out" 2>"$work/err" \
  || { cat "$work/err"; fail "the packaged program's headless run"; }
grep -q '"procedure":"ProcedureGame"' "$work/out" || fail "the packaged program's summary"
echo "package: ok"
