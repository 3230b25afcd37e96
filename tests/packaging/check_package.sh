#!/bin/sh
# Builds the .deb as `make package` does and reads it back: the files it installs and the
# packages it depends on.
#   check_package.sh <build folder>
set -eu
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null) || fail "cpack"
deb=$(ls "$out"/quillon_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb made"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
id=org.quillon.Quillon
for f in ./usr/bin/quillon ./usr/bin/quillon-admin \
    ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/48x48/apps/$id.png \
    ./usr/share/icons/hicolor/256x256/apps/$id.png \
    ./usr/share/man/man1/quillon.1.gz ./usr/share/man/man1/quillon-admin.1.gz \
    ./usr/share/doc/quillon/copyright ./usr/share/doc/quillon/guide/zh_CN.md; do
    echo "$files" | grep -qx "$f" || fail "the package lacks $f"
done

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6charts6 libsqlite3-0 libsodium23 libicu72 fonts-arphic-uming fonts-noto-cjk; do
    echo "$depends" | grep -q "$p" || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = quillon ] || fail "package name"
echo "$(basename "$deb"): $depends"
