#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/failure.h"
#include "data/rowset.h"

namespace data {

// The first words of every failure status (UTF-8). Tests and screens recognise a failure by
// it, so it is spelled here once.
inline constexpr auto kFailurePrefix = "查询错误: ";

// The status text of a failure: the prefix, then `detail`, the failure's description
// (Failure::Description, failure.h: the clerk's words for its kind, then the engine's).
QString FailureStatus(const QString& detail);
QString FailureStatus(const Failure& failure);

// Runs one statement on a connection of its own (or of the running transaction) and always
// leaves one of three texts in `status`:
//   "<first word> query successful"   for an action statement (its first word is found in
//                                      "INSERT,DELETE,UPDATE" once upper-cased),
//   "查询到<n> 条记录 "                 for a reading statement, which returns its row set,
//   "查询错误: <description>"          for any failure, which returns nothing.
// Every value is bound to its "?" marker as text. It never throws.
std::unique_ptr<RowSet> RunQuery(const QString& statement, const QStringList& values,
                                 QString& status);
// The same, and beside the status the failure it tells of in `failure` (its kind and the
// engine's words; no failure, of kind Other and without words, on success): for a caller
// that decides on the kind, which is never read back from the status.
std::unique_ptr<RowSet> RunQuery(const QString& statement, const QStringList& values,
                                 QString& status, Failure& failure);

// RunQuery, with a reading statement's rows all read at once in one run of it, and counted
// from them: for a result that is wanted whole (a report's GROUP BY), where the row set would
// run it again for its count and for its rows.
std::unique_ptr<RowSet> RunQueryWhole(const QString& statement, const QStringList& values,
                                      QString& status);
std::unique_ptr<RowSet> RunQueryWhole(const QString& statement, const QStringList& values,
                                      QString& status, Failure& failure);

// Whether `status`, as RunQuery left it, tells of a failure; an action statement returns
// nothing either way, so its status is the only answer.
bool IsFailure(const QString& status);

// Whether the last statement found the database itself out of reach (a failure that
// MakesUnreachable: missing, locked, damaged, the wrong password, no server), so
// that whatever a window shows now is no real answer; the next statement that reaches it
// ends that. The listener hears of every change (one per process: the main window's).
bool DatabaseOutOfReach();
void OnReachChanged(std::function<void()> listener);

}  // namespace data
