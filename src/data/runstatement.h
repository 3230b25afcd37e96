#pragma once

// RunQuery's one course on either engine (the data module's own, like detail.h).

#include <QString>
#include <algorithm>
#include <memory>

#include "base/text.h"
#include "data/rowset.h"
#include "data/runquery.h"

namespace data {

// Whether `firstWord` makes an action statement: found in "INSERT,DELETE,UPDATE" once
// upper-cased, as RunQuery's status has always said.
inline bool IsActionWord(const QString& firstWord) {
    const QString actions = QStringLiteral("INSERT,DELETE,UPDATE");
    // A word of ASCII characters alone, as nearly every statement begins, upper-cases to the
    // same answer without a copy; any other character may upper-case to more than itself.
    if (std::all_of(firstWord.begin(), firstWord.end(), [](QChar c) { return c.unicode() < 128; }))
        return actions.contains(firstWord, Qt::CaseInsensitive);
    return actions.contains(firstWord.toUpper());
}

inline QString FirstWordOf(const QString& statement) {
    const qsizetype space = statement.indexOf(u' ');
    return space < 0 ? statement : statement.left(space);
}

// The connection (`connect(error)`), then an action statement by `act(connection, error)` or a
// reading one by `open(connection, trimmed statement, error)`; one of RunQuery's three texts
// in `status` and the failure it tells of in `failure` (none on success), and a failed step
// told to the running transaction.
template <typename Connect, typename Act, typename Open>
std::unique_ptr<RowSet> RunStatement(const QString& statement, QString& status, Failure& failure,
                                     Connect connect, Act act, Open open) {
    const QString firstWord = FirstWordOf(statement);
    failure = Failure();
    auto connection = connect(failure);
    if (!connection) {
        status = FailureStatus(failure);
        return nullptr;
    }
    if (IsActionWord(firstWord)) {
        if (!act(connection, failure)) {
            status = FailureStatus(failure);
            NoteFailure(connection.get());
            return nullptr;
        }
        status = firstWord + QStringLiteral(" query successful");
        return nullptr;
    }
    std::unique_ptr<RowSet> rowSet = open(connection, base::TrimBlanks(statement), failure);
    if (!rowSet) {
        status = FailureStatus(failure);
        NoteFailure(connection.get());
        return nullptr;
    }
    // "查询到%1 条记录 " with the count, made without parsing the placeholder at each read.
    status = QStringLiteral("查询到") + QString::number(rowSet->RecordCount()) +
             QStringLiteral(" 条记录 ");
    return rowSet;
}

}  // namespace data
