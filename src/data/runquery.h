#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/rowset.h"

namespace data {

// The first words of every failure status (UTF-8). Tests and screens recognise a failure by
// it, so it is spelled here once.
inline constexpr auto kFailurePrefix = "查询错误: ";

// The status text of a failure: the prefix, then `detail`, the failure's description as the
// place where it happened gave it (Described, failure.h: the clerk's words for its kind, then
// the engine's).
QString FailureStatus(const QString& detail);
// Whether a failure status tells of a kind that finds the database itself out of reach
// (missing, locked, damaged, the wrong password, no server): every statement fails alike
// until that changes.
bool IsUnreachable(const QString& status);

// Runs one statement on a connection of its own (or of the running transaction) and always
// leaves one of three texts in `status`:
//   "<first word> query successful"   for an action statement (its first word is found in
//                                      "INSERT,DELETE,UPDATE" once upper-cased),
//   "查询到<n> 条记录 "                 for a reading statement, which returns its row set,
//   "查询错误: <description>"          for any failure, which returns nothing.
// Every value is bound to its "?" marker as text. It never throws.
std::unique_ptr<RowSet> RunQuery(const QString& statement, const QStringList& values,
                                 QString& status);

// RunQuery, with a reading statement's rows all read at once in one run of it, and counted
// from them: for a result that is wanted whole (a report's GROUP BY), where the row set would
// run it again for its count and for its rows.
std::unique_ptr<RowSet> RunQueryWhole(const QString& statement, const QStringList& values,
                                      QString& status);

// Whether `status`, as RunQuery left it, tells of a failure; an action statement returns
// nothing either way, so its status is the only answer.
bool IsFailure(const QString& status);

// Whether the last statement found the database itself out of reach (IsUnreachable), so
// that whatever a window shows now is no real answer; the next statement that reaches it
// ends that. The listener hears of every change (one per process: the main window's).
bool DatabaseOutOfReach();
void OnReachChanged(std::function<void()> listener);

}  // namespace data
