// The sign-in log's rows, written and pruned through the database the façade names
// (signins.h); the table's statements are signins.cpp's, which the schema makes below the
// connections.
#include <QDate>
#include <QDateTime>
#include <QSysInfo>

#include "base/text.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/rowset.h"
#include "data/runquery.h"
#include "data/signins.h"

namespace data {

namespace {

// One statement, so that two desks signing in at once never read the same greatest number
// on the file (the write lock covers it); on a server two attempts of the same moment may
// share a number, and the time still orders them.
constexpr auto kRecord =
    "insert into signin_Form (signin_No, signin_Time, signin_User, signin_Outcome, signin_Desk, "
    "signin_Role) values ((select coalesce(max(signin_No), 0) + 1 from signin_Form), ?, ?, ?, ?, "
    "?)";
constexpr auto kCountBefore = "select count(*) from signin_Form where signin_Time < ?";
constexpr auto kRemoveBefore = "delete from signin_Form where signin_Time < ?";

}  // namespace

QString ThisDesk() { return QSysInfo::machineHostName(); }

bool RecordSignIn(const StatementTarget& target, const QString& user, bool signedIn,
                  const QString& role, QString& status) {
    const QString now = QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat));
    target.run(QLatin1String(kRecord),
               {now, user, base::Text(signedIn ? kSignedIn : kRefused), ThisDesk(),
                signedIn ? role : QString()},
               status);
    return !IsFailure(status);
}

bool PruneSignIns(const StatementTarget& target, const QString& day, qint64& removed,
                  QString& error) {
    removed = 0;
    const QDate first = QDate::fromString(day, base::Text(kDateFormat));
    if (!first.isValid() || first > QDate::currentDate()) {
        error = QStringLiteral("%1 不是今天或以前的日期").arg(day);
        return false;
    }
    const QString from = first.toString(base::Text(kDateFormat));
    // Every attempt written meanwhile is today's, so none of them is among those counted.
    QString status;
    std::unique_ptr<RowSet> count = target.run(QLatin1String(kCountBefore), {from}, status);
    const qint64 before = count && !count->AtEnd() ? count->Fields(0).Text().toLongLong() : 0;
    if (count) count->Close();
    if (count) target.run(QLatin1String(kRemoveBefore), {from}, status);
    if (!count || IsFailure(status)) {
        error = status;
        return false;
    }
    removed = before;
    return true;
}

}  // namespace data
