#!/bin/bash
# The include check itself: on a small tree of well-placed files it passes, and each wrong
# include below, added alone, makes it fail and name the file and line.
#
#     check_rejects.sh <check_includes.sh> <Qt include folder>
set -u
check=${1:?the include check}
qt=${2:?Qt include folder}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

put() {  # <file> <line>...: a file whose second line onwards are the given lines
    mkdir -p "$(dirname "$tree/$1")"
    local file=$1
    shift
    printf '#pragma once\n' >"$tree/$file"
    printf '%s\n' "$@" >>"$tree/$file"
}

# Every arrow that is allowed, once.
put base/text.h '#include <QString>'
put data/runquery.h '#include <QString>' '#include "base/text.h"' '#include "data/detail.h"'
put data/detail.h '#include <sqlite3.h>' '#include <sodium.h>' '#include <QtCore/QObject>'
put data/tables.h '#include <QString>'
put data/history.cpp '#include "data/tables.h"' '#include "data/detail.h"'
put data/schema.cpp '#include "data/history.h"' '#include "data/tables.h"'
put data/pgrowset.cpp '#include "data/rowset.h"' '#include "data/pgconnection.h"'
put data/database.cpp '#include "data/find.h"' '#include "data/keyed.h"' '#include "data/pgconnection.h"'
put data/find.cpp '#include "data/pgconnection.h"' '#include "data/detail.h"'
put shared/session.h '#include "data/runquery.h"' '#include <QVariant>' '#include <sodium.h>'
put generator/generator.h '#include "base/text.h"' '#include "data/runquery.h"' '#include <sqlite3.h>'
put exchange/table.h '#include <QString>' '#include <xlsxwriter.h>' '#include "base/text.h"'
put forms/grid.h '#include <QWidget>' '#include <QtGui/QColor>' '#include "base/text.h"' '#include "forms/label.h"' '#include "exchange/table.h"'
put forms/label.h '#include <QLabel>'
put core/startup.h '#include "forms/grid.h"' '#include "base/text.h"' '#include "data/runquery.h"' '#include "core/login/frmLogin.h"'
put core/login/frmLogin.h '#include "frmLoginParts.h"'
put core/login/frmLoginParts.h '#include <QDialog>'
put support/screen.h '#include "forms/grid.h"' '#include "base/text.h"' '#include "data/runquery.h"'
put screens/users/frmcusi.h '#include "support/screen.h"' '#include "screens/users/frmcusi.h"' '#include <QWidget>'
put screens/classes/frmclai.h '#include "support/screen.h"' '#include "reports/sheet.h"'
put reports/sheet.h '#include "data/runquery.h"' '#include "shared/session.h"' '#include <QString>'
put paper/pages.h '#include "reports/sheet.h"' '#include <QPainter>' '#include <QtGui/QPdfWriter>'
put screens/classes/frmclap.h '#include "paper/pages.h"'
put menu/screens.h '#include "screens/users/frmcusi.h"' '#include "screens/classes/frmclai.h"' '#include "core/startup.h"'
put app/main.cpp '#include "menu/screens.h"' '#include "generator/generator.h"' '#include "main.h"' '#include "exchange/table.h"'
put app/main.h '#include <QApplication>' '#include "reports/sheet.h"' '#include "paper/pages.h"'
put data/CMakeLists.txt 'quillon_include_root(quillon_data data)'

if ! output=$("$check" "$tree" "$qt" 2>&1); then
    echo "the well-placed tree was refused:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
fi

# <file> <line>: each one is put into the tree alone and must be refused at <file>:2.
cases=(
    'data/bad.cpp|#include <QtWidgets/QWidget>'
    'data/bad.cpp|#include <QWidget>'
    'data/bad.h|#include <QColor>'
    'data/bad.h|#include <QtGui/QPixmap>'
    'shared/bad.cpp|#include <QApplication>'
    'data/bad.cpp|#include "forms/grid.h"'
    'data/bad.cpp|#include "shared/session.h"'
    'data/tables.cpp|#include "data/schema.h"'
    'data/history.h|#include "data/schema.h"'
    'data/rowset.cpp|#include "data/pgconnection.h"'
    'data/rowset.h|#include "data/server.h"'
    'data/pgstatement.cpp|#include "data/rowset.h"'
    'data/keyed.cpp|#include "data/database.h"'
    'data/repeated.h|#include "data/database.h"'
    'data/pgconnection.cpp|#include "data/find.h"'
    'data/schema.h|#include "data/schemacheck.h"'
    'shared/bad.cpp|#include "core/startup.h"'
    'forms/bad.cpp|#include "data/runquery.h"'
    'exchange/bad.cpp|#include "forms/grid.h"'
    'exchange/bad.cpp|#include "data/runquery.h"'
    'exchange/bad.cpp|#include <QWidget>'
    'screens/classes/bad.cpp|#include "exchange/table.h"'
    'forms/bad.cpp|#include "shared/session.h"'
    'forms/bad.cpp|#include "core/startup.h"'
    'core/bad.cpp|#include "screens/users/frmcusi.h"'
    'screens/classes/bad.cpp|#include "screens/users/frmcusi.h"'
    'support/bad.cpp|#include "screens/users/frmcusi.h"'
    'screens/classes/bad.cpp|#include "core/startup.h"'
    'screens/classes/bad.cpp|#include "../users/frmcusi.h"'
    'screens/classes/bad.cpp|#include "frmcusi.h"'
    'screens/classes/bad.cpp|#include "data/detail.h"'
    'screens/classes/bad.cpp|#include <sqlite3.h>'
    'screens/classes/bad.cpp|#include "tests/fixture/gui.h"'
    'app/bad.cpp|#include "screens/users/frmcusi.h"'
    'reports/bad.cpp|#include "forms/grid.h"'
    'reports/bad.cpp|#include "support/screen.h"'
    'reports/bad.cpp|#include <QPainter>'
    'shared/bad.cpp|#include "reports/sheet.h"'
    'paper/bad.cpp|#include <QWidget>'
    'paper/bad.cpp|#include "forms/grid.h"'
    'paper/bad.cpp|#include "support/screen.h"'
    'reports/bad.cpp|#include "paper/pages.h"'
    'forms/bad.cpp|#include "paper/pages.h"'
    'elsewhere/bad.cpp|#include <QString>'
    'forms/CMakeLists.txt|target_include_directories(quillon_forms PUBLIC ${PROJECT_SOURCE_DIR}/src)'
)
for entry in "${cases[@]}"; do
    file=${entry%%|*}
    line=${entry#*|}
    put "$file" "$line"
    if output=$("$check" "$tree" "$qt" 2>&1); then
        echo "not refused: $line in $file" >&2
        failures=$((failures + 1))
    elif ! grep -q "^$file:2: " <<<"$output" || [[ $(grep -c . <<<"$output") -ne 2 ]]; then
        echo "refused, but not as $file:2 alone:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
    rm "$tree/$file"
done

if ((failures > 0)); then
    echo "$failures case(s) went wrong" >&2
    exit 1
fi
echo "the check passes every allowed arrow and refuses ${#cases[@]} wrong ones"
