#!/bin/bash
# Checks every #include of every file under a source folder against the arrows the layers
# allow, so a wrong include fails the test run (and the build) with its file and line.
#
#     check_includes.sh <src folder> <Qt include folder>
#
# The arrows (each layer may also include its own headers and base/):
#     data      -> nothing of ours; Qt Core, sqlite3, libpq, libsodium, ICU
#     shared    -> data; Qt Core
#     generator -> shared, data; Qt Core
#     exchange  -> nothing of ours; Qt Core and the file libraries
#     imports   -> exchange, shared, data; Qt Core
#     reports   -> shared, data; Qt Core
#     paper     -> reports, shared, data; Qt Core and Qt Gui (pages painted without widgets,
#                  so that quillon-admin prints the cards the windows print)
#     forms     -> exchange; Qt
#     core      -> forms, shared, data
#     support   -> forms, shared, data
#     a screen  -> support, forms, reports, paper, shared, data; never another screen
#                  (screens/<name>); the import window also imports and exchange
#     menu      -> the screens, support, core, forms, shared, data
#     app       -> menu, core, forms, generator, exchange, imports, reports, paper, shared,
#                  data
# Inside data, the parts below the rest keep their direction (data_inner_refusal).
# data/detail.h is the data module's own; sqlite3.h stays in data and the generator, so no
# window learns which engine runs. A CMake file under the source folder never puts the
# folder itself on an include path: each target shows only its own folder.
set -u
src=${1:?source folder}
qt=${2:?Qt include folder}
failures=0

fail() {
    echo "$1: $2" >&2
    failures=$((failures + 1))
}

# The layer of a file, from its path under the source folder.
layer_of_file() {
    case $1 in
        base/*) echo base ;;
        data/*) echo data ;;
        shared/*) echo shared ;;
        generator/*) echo generator ;;
        exchange/*) echo exchange ;;
        imports/*) echo imports ;;
        reports/*) echo reports ;;
        paper/*) echo paper ;;
        forms/*) echo forms ;;
        core/*) echo core ;;
        support/*) echo support ;;
        screens/*/*) local rest=${1#screens/}; echo "screen:${rest%%/*}" ;;
        menu/*) echo menu ;;
        app/*) echo app ;;
        *) echo unknown ;;
    esac
}

# The layer that an include spelling reaches.
layer_of_include() {
    case $1 in
        */*) layer_of_file "$1" ;;
        *) echo local ;;
    esac
}

allowed() {  # <from layer> <to layer>
    local from=$1 to=$2
    [[ $to == base || $to == "$from" ]] && return 0
    case $from in
        data | base | exchange) return 1 ;;
        shared) [[ $to == data ]] ;;
        generator) [[ $to == shared || $to == data ]] ;;
        imports) [[ $to == exchange || $to == shared || $to == data ]] ;;
        reports) [[ $to == shared || $to == data ]] ;;
        paper) [[ $to == reports || $to == shared || $to == data ]] ;;
        forms) [[ $to == exchange ]] ;;
        core) [[ $to == forms || $to == shared || $to == data ]] ;;
        support) [[ $to == forms || $to == shared || $to == data ]] ;;
        screen:imports) [[ $to == support || $to == forms || $to == shared || $to == data ||
            $to == imports || $to == exchange ]] ;;
        screen:*) [[ $to == support || $to == forms || $to == reports || $to == paper ||
            $to == shared || $to == data ]] ;;
        menu) [[ $to == screen:* || $to == support || $to == core || $to == forms || $to == shared || $to == data ]] ;;
        app) [[ $to == menu || $to == core || $to == forms || $to == generator || $to == exchange ||
            $to == imports || $to == reports || $to == paper || $to == shared || $to == data ]] ;;
        *) return 1 ;;
    esac
}

# Inside the data module the parts keep a direction, so that no circle of calls comes back
# (check_calls.sh checks the calls themselves): the table list reads nothing of the module; the
# history never the schema, which makes files with it; the row set never the server's half,
# which builds on it (each engine's half reaches the row set through RowSet::Source); the
# server's statement texts never the row set; the schema never its check; the parts the façade
# hands their database (the find, the reads under many keys, the repeated statements, the
# engines' statement forms, the sign-in log) never the façade; the server's pool never the
# find, whose keys the server's Database puts before its commits. Prints why <file> may not
# include <name>, or nothing.
data_inner_refusal() {  # <file under the source folder> <include name>
    local part=${1#data/} to=${2#data/}
    part=${part%.*}
    to=${to%.h}
    case $part in
        tables) [[ $to == tables ]] || echo "the table list reads nothing of the data module" ;;
        history) [[ $to != schema ]] || echo "the history is below the schema, which makes files with it" ;;
        rowset) [[ $to != pg* && $to != server && $to != engine ]] ||
            echo "the row set is below its server half" ;;
        pgstatement) [[ $to != rowset && $to != runstatement ]] ||
            echo "the server's statement texts are below its row set" ;;
        find | findstudents | keyed | repeated | dialect | signins | signinlog) [[ $to != database ]] ||
            echo "$part is below the façade, which hands it its database" ;;
        schema) [[ $to != schemacheck ]] ||
            echo "the schema is below its check, which compares a file with a new one it makes" ;;
        pgconnection) [[ $to != find ]] ||
            echo "the server's pool is below the find, whose step before a commit it is given" ;;
    esac
}

# The Qt module of an angle include, or nothing when it is not Qt's.
qt_module_of() {
    local name=$1
    case $name in
        Qt*/*) echo "${name%%/*}"; return ;;
    esac
    [[ -e $qt/QtCore/$name ]] && { echo QtCore; return; }
    local found
    for found in "$qt"/Qt*/"$name"; do
        [[ -e $found ]] || continue
        found=${found%/*}
        echo "${found##*/}"
        return
    done
}

check_angle() {  # <file> <line> <layer> <name>
    local file=$1 line=$2 layer=$3 name=$4
    case $name in
        sqlite3.h)
            [[ $layer == data || $layer == generator ]] ||
                fail "$file:$line" "the $layer layer may not include <$name>: only data speaks to the engine"
            return ;;
        libpq-fe.h)
            [[ $layer == data ]] ||
                fail "$file:$line" "the $layer layer may not include <$name>: only data speaks to the server"
            return ;;
        unicode/*)
            [[ $layer == data ]] ||
                fail "$file:$line" "the $layer layer may not include <$name>: ICU's pinyin is the data layer's"
            return ;;
        sodium.h)
            [[ $layer == data || $layer == shared ]] ||
                fail "$file:$line" "the $layer layer may not include <$name>"
            return ;;
    esac
    case $layer in
        base | data | shared | generator | exchange | imports | reports | paper) ;;
        *) return ;;
    esac
    local module
    module=$(qt_module_of "$name")
    if [[ $layer == paper ]]; then
        [[ -z $module || $module == QtCore || $module == QtGui ]] ||
            fail "$file:$line" "the paper layer may use Qt Core and Qt Gui only, not <$name> ($module)"
        return
    fi
    [[ -z $module || $module == QtCore ]] ||
        fail "$file:$line" "the $layer layer may use Qt Core only, not <$name> ($module)"
}

while IFS= read -r -d '' path; do
    file=${path#"$src"/}
    layer=$(layer_of_file "$file")
    while IFS=: read -r line text; do
        if [[ $layer == unknown ]]; then
            fail "$file:$line" "a folder of no layer: give it a place among the arrows"
            break
        fi
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            name=${BASH_REMATCH[1]}
            to=$(layer_of_include "$name")
            if [[ $to == local ]]; then
                [[ -e $(dirname "$path")/$name ]] ||
                    fail "$file:$line" "\"$name\" is no file of its own folder"
            elif [[ $name == *..* || $to == unknown ]]; then
                fail "$file:$line" "\"$name\" names no layer's header"
            elif [[ $name == data/detail.h && $layer != data ]]; then
                fail "$file:$line" "\"$name\" is the data module's own"
            elif ! allowed "$layer" "$to"; then
                fail "$file:$line" "the ${layer/screen:/screen } layer may not include \"$name\" (${to/screen:/screen })"
            elif [[ $layer == data ]]; then
                why=$(data_inner_refusal "$file" "$name")
                [[ -z $why ]] || fail "$file:$line" "\"$name\": $why"
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            check_angle "$file" "$line" "$layer" "${BASH_REMATCH[1]}"
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$path")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)

while IFS= read -r -d '' path; do
    while IFS=: read -r line text; do
        fail "${path#"$src"/}:$line" "the source folder itself is on an include path: show the target's own folder (quillon_include_root)"
    done < <(grep -nE '(PROJECT|CMAKE)_SOURCE_DIR\}/src([)"[:space:]]|/?$)' "$path")
done < <(find "$src" -name CMakeLists.txt -print0 | sort -z)

if ((failures > 0)); then
    echo "$failures include(s) against the layers" >&2
    exit 1
fi
echo "every include follows the layers"
