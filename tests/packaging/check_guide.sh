#!/bin/sh
# The guide shows only pictures that `make screenshots` makes, so none can go stale: every
# picture it names is in docs/screenshots and on the screenshots tool's list, and every
# picture in docs/screenshots is on that list.
#   check_guide.sh <source folder> <screenshots tool>
set -eu
src=$1
tool=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
made=$(QT_QPA_PLATFORM=offscreen "$tool" --list | sed 's/$/.png/')
guide=$src/docs/guide/zh_CN.md
[ -s "$guide" ] || fail "no guide"

shown=$(sed -n 's/.*](\.\.\/screenshots\/\([^)]*\)).*/\1/p' "$guide")
[ -n "$shown" ] || fail "the guide shows no picture"
for picture in $shown; do
    [ -s "$src/docs/screenshots/$picture" ] || fail "the guide shows $picture, not in docs/screenshots"
    echo "$made" | grep -qx "$picture" || fail "the guide shows $picture, which make screenshots does not make"
done
for file in "$src"/docs/screenshots/*.png; do
    name=$(basename "$file")
    echo "$made" | grep -qx "$name" || fail "docs/screenshots/$name is not made by make screenshots"
done
echo "the guide shows $(echo "$shown" | wc -w) pictures, all made by make screenshots"
