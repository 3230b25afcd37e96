#!/bin/bash
# Checks that the calls inside the data module go one way, over what its objects define and
# use (nm): no object calls, through any other, back into one that calls it, and nothing of the
# module calls the façade (database.o), which alone knows the current database and hands it
# down. A circle fails with the objects that make it.
#
#     check_calls.sh <the data module's archive>
#     check_calls.sh --listing <file of `nm -A` lines>   (the check's own test)
set -u
if [[ ${1:-} == --listing ]]; then
    listing=$(cat "${2:?a listing}")
else
    listing=$(nm -A "${1:?the archive of the data module}") || exit 2
fi
facade=database.cpp.o
failures=0

# "<user> <definer>" for every symbol an object uses that another one defines. Only the strong
# definitions count: an inline function or a template is defined weakly in every object that
# uses it, and belongs to none of them.
pairs='
    { n = split($1, part, ":"); object = part[n - 1] }
    NF == 3 && $2 ~ /^[TDBR]$/ { defined[$3] = object }
    NF == 3 && $2 == "U" { used[object, $3] = 1 }
    END {
        for (key in used) {
            split(key, pair, SUBSEP)
            if ((pair[2] in defined) && defined[pair[2]] != pair[1])
                print pair[1], defined[pair[2]]
        }
    }'
edges=$(awk "$pairs" <<<"$listing" | sort -u)

while read -r user definer; do
    [[ -n $user && $definer == "$facade" ]] || continue
    echo "$user calls the façade ($facade): it is given its database instead" >&2
    failures=$((failures + 1))
done <<<"$edges"

# tsort names the objects of each circle it meets; the first is told.
if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [[ -n $loop ]]; then
    echo "the data module's calls go round in a circle:" >&2
    awk '/input contains a loop/ { if (seen++) exit; next } { sub(/^tsort: /, "    "); print }' \
        <<<"$loop" >&2
    failures=$((failures + 1))
fi

exit $((failures > 0))
