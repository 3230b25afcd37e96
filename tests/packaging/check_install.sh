#!/bin/sh
# Installs the build into a fresh prefix as a technician's `make install PREFIX=...` does and
# checks what lands there: every file in its standard place, the desktop entry and the
# AppStream metainfo as their own validators read them, and the installed programs running.
#   check_install.sh <build folder> <version>
set -eu
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.quillon.Quillon
for f in bin/quillon bin/quillon-admin \
    share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml \
    share/man/man1/quillon.1.gz share/man/man1/quillon-admin.1.gz \
    share/icons/hicolor/scalable/apps/$id.svg \
    share/doc/quillon/README.md share/doc/quillon/copyright \
    share/doc/quillon/guide/zh_CN.md; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -s "$png" ] || fail "no ${size}px icon"
    # The PNG header holds the width and the height at bytes 16 to 23.
    dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
    expect="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
    [ "$dims" = "$expect" ] || fail "the ${size}px icon is $dims"
done
for picture in $(sed -n 's/.*](\.\.\/screenshots\/\([^)]*\)).*/\1/p' \
    "$prefix/share/doc/quillon/guide/zh_CN.md"); do
    [ -s "$prefix/share/doc/quillon/screenshots/$picture" ] || fail "guide picture $picture"
done
# The installed README shows the same pictures from its own place beside them.
readme_pictures=$(grep -o '](\([^)]*\.png\))' "$prefix/share/doc/quillon/README.md" |
    sed 's/^](//; s/)$//')
[ -n "$readme_pictures" ] || fail "the installed README shows no picture"
for picture in $readme_pictures; do
    [ -s "$prefix/share/doc/quillon/$picture" ] || fail "README picture $picture"
done
[ -x "$prefix/bin/quillon" ] && [ -x "$prefix/bin/quillon-admin" ] || fail "not executable"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "desktop entry's icon"
# As a packager runs it, on a machine that may have no network.
appstreamcli validate --pedantic "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo"
grep -q "version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" || fail "release"
# Each page formats without a complaint, and every page it points to is installed too.
for page in quillon quillon-admin; do
    file=$prefix/share/man/man1/$page.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "manual page $page"
    [ -z "$warnings" ] || fail "manual page $page: $warnings"
    for seen in $(zcat "$file" | sed -n '/^\.SH SEE ALSO/,$s/^\.BR \([a-z\\-]*\) *(1).*/\1/p' |
        sed 's/\\-/-/g'); do
        [ -s "$prefix/share/man/man1/$seen.1.gz" ] || fail "$page(1) points to $seen(1)"
    done
done

[ "$("$prefix/bin/quillon-admin" --version)" = "quillon-admin $version" ] ||
    fail "quillon-admin --version"
[ "$("$prefix/bin/quillon" --version)" = "quillon $version" ] || fail "quillon --version"
echo "installed and checked in $prefix"
