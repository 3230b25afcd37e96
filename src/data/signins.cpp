#include "data/signins.h"

#include <QDate>
#include <QDateTime>
#include <QSysInfo>

#include "base/text.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/pgconnection.h"
#include "data/rowset.h"
#include "data/runquery.h"
#include "data/schema.h"

namespace data {

namespace {

// The window reads the newest first and narrows by name and by day; the next number is the
// greatest one's successor.
constexpr const char* kIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS signin_Form_signin_Time ON signin_Form (signin_Time)",
    "CREATE INDEX IF NOT EXISTS signin_Form_signin_User ON signin_Form (signin_User)",
    "CREATE INDEX IF NOT EXISTS signin_Form_signin_No ON signin_Form (signin_No)",
};

// The desks add attempts and read them; none may change or remove one (the prune runs as the
// tables' owner). The desks are the roles the owner let read the history; a database made
// before the log gets the grant when its owner first runs the program or the admin tool.
constexpr auto kDesksGrant =
    "DO $$ DECLARE r regrole; BEGIN FOR r IN SELECT DISTINCT a.grantee::regrole FROM pg_class "
    "c, aclexplode(c.relacl) a WHERE c.oid = to_regclass('history_form') AND a.privilege_type "
    "= 'SELECT' AND a.grantee <> c.relowner AND a.grantee <> 0 LOOP EXECUTE format('GRANT "
    "SELECT, INSERT ON signin_Form TO %s', r); END LOOP; END $$";

// One statement, so that two desks signing in at once never read the same greatest number
// on the file (the write lock covers it); on a server two attempts of the same moment may
// share a number, and the time still orders them.
constexpr auto kRecord =
    "insert into signin_Form (signin_No, signin_Time, signin_User, signin_Outcome, signin_Desk, "
    "signin_Role) values ((select coalesce(max(signin_No), 0) + 1 from signin_Form), ?, ?, ?, ?, "
    "?)";
constexpr auto kCountBefore = "select count(*) from signin_Form where signin_Time < ?";
constexpr auto kRemoveBefore = "delete from signin_Form where signin_Time < ?";

QStringList IndexStatements() {
    QStringList statements;
    for (const char* statement : kIndexStatements) statements << QString::fromLatin1(statement);
    return statements;
}

}  // namespace

QStringList SignInStatements() { return IndexStatements(); }

QStringList ServerSignInStatements() {
    return QStringList{ServerTableStatement(QLatin1String(kSignInTable))} + IndexStatements() +
           QStringList{QString::fromLatin1(kDesksGrant)};
}

bool UpgradeToSignIns(sqlite3* db, QString& error) {
    // Each statement makes its object only where missing: two desks opening an older file at
    // once both succeed, and there is nothing to fill.
    return ExecAll(db,
                   QStringList{TableStatement(QLatin1String(kSignInTable))
                                   .replace(QStringLiteral("CREATE TABLE"),
                                            QStringLiteral("CREATE TABLE IF NOT EXISTS"))} +
                       IndexStatements(),
                   error);
}

QString ThisDesk() { return QSysInfo::machineHostName(); }

bool RecordSignIn(const QString& user, bool signedIn, const QString& role, QString& status) {
    const QString now = QDateTime::currentDateTime().toString(base::Text(kDateTimeFormat));
    RunQuery(QLatin1String(kRecord),
             {now, user, base::Text(signedIn ? kSignedIn : kRefused), ThisDesk(),
              signedIn ? role : QString()},
             status);
    return !IsFailure(status);
}

bool PruneSignIns(const QString& day, qint64& removed, QString& error) {
    removed = 0;
    const QDate first = QDate::fromString(day, base::Text(kDateFormat));
    if (!first.isValid() || first > QDate::currentDate()) {
        error = QStringLiteral("%1 不是今天或以前的日期").arg(day);
        return false;
    }
    const QString from = first.toString(base::Text(kDateFormat));
    // Every attempt written meanwhile is today's, so none of them is among those counted.
    QString status;
    std::unique_ptr<RowSet> count = RunQuery(QLatin1String(kCountBefore), {from}, status);
    const qint64 before = count && !count->AtEnd() ? count->Fields(0).Text().toLongLong() : 0;
    if (count) count->Close();
    if (count) RunQuery(QLatin1String(kRemoveBefore), {from}, status);
    if (!count || IsFailure(status)) {
        error = status;
        return false;
    }
    removed = before;
    return true;
}

}  // namespace data
