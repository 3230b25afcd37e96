/*
 * Reads a SQLite database file from outside the program and turns its state into text that tests
 * can compare. RowsOf opens a connection of its own for each query and hands failures back as
 * rows, so Unsoundness and Snapshot notice trouble in the text they receive. Snapshot passes
 * stored hashes through PasswordOf, which tries them against the KnownPasswords list, so that list
 * has to be filled before the first snapshot.
 */
#include "reliability/checks.h"

#include <sqlite3.h>

#include <QFile>
#include <QHash>

#include "data/schema.h"
#include "shared/passwords.h"

namespace proof {

QStringList& KnownPasswords() {
    static QStringList passwords;
    return passwords;
}

QList<QStringList> RowsOf(const QString& file, const QString& sql, const QStringList& values) {
    sqlite3* db = nullptr;
    QList<QStringList> rows;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return {{QStringLiteral("<cannot open>")}};
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows << QStringList{QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db))};
        sqlite3_close_v2(db);
        return rows;
    }
    // SQLite numbers parameters from 1 while the list starts at 0. SQLITE_TRANSIENT makes SQLite
    // take its own copy, needed because the toUtf8() temporary is gone once the statement ends.
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, values.at(i).toUtf8().constData(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        rows << row;
    }
    // Any end but SQLITE_DONE, such as a file still locked after the five-second wait, adds an
    // error row behind the rows already read.
    if (rc != SQLITE_DONE)
        rows << QStringList{QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db))};
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

QString Unsoundness(const QString& file) {
    const QList<QStringList> integrity = RowsOf(file, QStringLiteral("PRAGMA integrity_check"));
    if (integrity != QList<QStringList>{{QStringLiteral("ok")}})
        return QStringLiteral("integrity_check: ") + integrity.value(0).join(u' ');
    for (const data::TableShape& table : data::Tables()) {
        const QString name = QString::fromLatin1(table.name);
        const QList<QStringList> counts =
            RowsOf(file,
                   QStringLiteral("select (select row_Count from tally_Form where table_Name=?), "
                                  "(select count(*) from %1)")
                       .arg(name),
                   {name});
        // A table the tally does not keep has no count there.
        if (counts.size() != 1 || counts[0].size() != 2)
            return QStringLiteral("cannot count ") + name;
        // Both counts arrive as text: "3" and "3" pass, while "3" and "4" are reported.
        if (counts[0][0] != QStringLiteral("<null>") && counts[0][0] != counts[0][1])
            return QStringLiteral("tally of %1 is %2, the table holds %3")
                .arg(name, counts[0][0], counts[0][1]);
    }
    return {};
}

QString PasswordOf(const QString& stored) {
    static QHash<QString, QString> known;
    const auto found = known.constFind(stored);
    if (found != known.constEnd()) return *found;
    QString which = QStringLiteral("<another password>");
    for (const QString& password : KnownPasswords())
        if (shared::VerifyPassword(password, stored)) which = password;
    // A miss is remembered too, so a password added to KnownPasswords later does not change the
    // answer for a hash already seen.
    known.insert(stored, which);
    return which;
}

bool ExecAll(const QString& file, const QString& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                              nullptr) == SQLITE_OK;
    // sqlite3_exec stops at the first statement that fails; the ones before it stay done unless
    // the SQL holds its own transaction.
    ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

QString Snapshot(const QString& file) {
    QString all;
    for (const data::TableShape& table : data::Tables()) {
        const QString name = QString::fromLatin1(table.name);
        QStringList columns = table.columns;
        const bool accounts = name == QStringLiteral("user_Form");
        if (accounts)
            columns = {QStringLiteral("user_ID"), QStringLiteral("user_PWD"),
                       QStringLiteral("user_Date is not null")};
        // The selected columns are also the sort key, so the text does not depend on the order in
        // which rows were stored.
        const QString order = columns.join(QStringLiteral(", "));
        all += name + u'\n';
        for (QStringList row :
             RowsOf(file, QStringLiteral("select %1 from %2 order by %1").arg(order, name))) {
            // An error row has one column only; the size check keeps it away from PasswordOf and
            // lets its text show in the snapshot.
            if (accounts && row.size() > 1) row[1] = PasswordOf(row[1]);
            all += row.join(u'|') + u'\n';
        }
    }
    return all;
}

}  // namespace proof
