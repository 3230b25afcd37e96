#!/bin/bash
# The calls check itself: a listing whose calls go one way passes, and each fault below, added
# alone, makes it fail and name the objects.
#
#     check_calls_rejects.sh <check_calls.sh>
set -u
check=${1:?the calls check}
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
failures=0

define() { printf 'libquillon_data.a:%s:0000000000000000 %s %s\n' "$1" "${3:-T}" "$2"; }
use() { printf 'libquillon_data.a:%s:                 U %s\n' "$1" "$2"; }

# The façade calls the find and the pool, the find the pool; an inline function defined
# weakly in two objects ties neither to the other.
well_placed() {
    define database.cpp.o _ZN4data8RunQueryEv
    use database.cpp.o _ZN4data12FindStudentsEv
    use database.cpp.o _ZN4data4TakeEv
    define find.cpp.o _ZN4data12FindStudentsEv
    use find.cpp.o _ZN4data4TakeEv
    define pgconnection.cpp.o _ZN4data4TakeEv
    define find.cpp.o _ZN4data6InlineEv W
    define pgconnection.cpp.o _ZN4data6InlineEv W
    use pgconnection.cpp.o _ZN4data6InlineEv
    use find.cpp.o _ZN4data6InlineEv
    use pgconnection.cpp.o PQexec
}

well_placed >"$listing"
if ! output=$("$check" --listing "$listing" 2>&1); then
    echo "the well-placed listing was refused:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
fi

# <the lines added>|<what the refusal must name>
cases=(
    "$(use pgconnection.cpp.o _ZN4data12FindStudentsEv)|find.cpp.o"
    "$(use find.cpp.o _ZN4data8RunQueryEv)|find.cpp.o calls the façade"
    "$(define keyed.cpp.o _ZN4data4ReadEv; use pgconnection.cpp.o _ZN4data4ReadEv
       use keyed.cpp.o _ZN4data12FindStudentsEv)|keyed.cpp.o"
)
for entry in "${cases[@]}"; do
    added=${entry%|*}
    named=${entry##*|}
    { well_placed; echo "$added"; } >"$listing"
    if output=$("$check" --listing "$listing" 2>&1); then
        echo "not refused: $added" >&2
        failures=$((failures + 1))
    elif [[ $output != *"$named"* ]]; then
        echo "refused without naming $named: $added" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
done

exit $((failures > 0))
