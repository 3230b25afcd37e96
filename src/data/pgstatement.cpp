#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSet>

#include "base/text.h"
#include "data/pgconnection.h"
#include "data/rowset.h"
#include "data/runquery.h"
#include "data/runstatement.h"
#include "data/server.h"

namespace data {

namespace {

// The columns whose texts the file compares with NOCASE (and the server with quillon_nocase),
// in lower case as the server folds names.
const QSet<QString>& FoldedColumns() {
    static const QSet<QString> columns = [] {
        static const QRegularExpression folded(QStringLiteral("(\\w+) text COLLATE quillon_nocase"),
                                               QRegularExpression::CaseInsensitiveOption);
        QSet<QString> names;
        for (const QString& statement : ServerSchemaStatements())
            for (const auto& m : folded.globalMatch(statement))
                names.insert(m.captured(1).toLower());
        return names;
    }();
    return columns;
}

// The server's collation ignores more than letter case: full-width and half-width forms,
// accents of other letters' case, ligatures and invisible marks. The file's NOCASE folds the
// ASCII letters A-Z only, so every comparison of a folded column with a value also asks the
// texts to agree once those letters alone are folded; the collation's own "=" stays in front
// so that its index still finds the rows.
QString ExactFolding(const QString& text) {
    static const QRegularExpression comparison(
        QStringLiteral(
            "(?<![\\w.])((?:\\w+\\.)?(\\w+))\\s*(=|<>|!=)\\s*(\\$\\d+)(?!\\d)(?!\\s*collate\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (const auto& m : comparison.globalMatch(text)) {
        if (!FoldedColumns().contains(m.captured(2).toLower())) continue;
        const QString column = m.captured(1);
        const QString value = m.captured(4);
        const QString exact = QStringLiteral("lower(%1 COLLATE \"C\") %3 lower(%2 COLLATE \"C\")");
        out += text.mid(last, m.capturedStart() - last);
        out += m.captured(3) == u'='
                   ? QStringLiteral("(%1 = %2 AND %3)")
                         .arg(column, value, exact.arg(column, value, QStringLiteral("=")))
                   : QStringLiteral("(%1 <> %2 OR %3)")
                         .arg(column, value, exact.arg(column, value, QStringLiteral("<>")));
        last = m.capturedEnd();
    }
    return last == 0 ? text : out + text.mid(last);
}

// ExactFolding outside quoted texts.
QByteArray ExactOutsideQuotes(const QByteArray& sql) {
    QByteArray out;
    qsizetype start = 0;
    while (start < sql.size()) {
        qsizetype quote = start;
        while (quote < sql.size() && sql.at(quote) != '\'' && sql.at(quote) != '"') ++quote;
        out += ExactFolding(QString::fromUtf8(sql.mid(start, quote - start))).toUtf8();
        if (quote == sql.size()) break;
        const qsizetype close = sql.indexOf(sql.at(quote), quote + 1);
        const qsizetype quotedEnd = close < 0 ? sql.size() : close + 1;
        out += sql.mid(quote, quotedEnd - quote);
        start = quotedEnd;
    }
    return out;
}

}  // namespace

QByteArray ServerStatement(const QString& statement) {
    // SQLite numbers a bare "?" one past the highest marker so far; "?N" names marker N.
    const QByteArray in = statement.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 8);
    char quote = 0;
    int highest = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (quote) {
            out += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < in.size() && in.at(end) >= '0' && in.at(end) <= '9') ++end;
        const int number = end > i + 1 ? in.mid(i + 1, end - i - 1).toInt() : highest + 1;
        highest = std::max(highest, number);
        out += '$' + QByteArray::number(number);
        i = end - 1;
    }
    // A list of distinct values comes in the order the file gives it: a whole column in its
    // index's order, a narrowed one in the order the values were first written.
    static const QRegularExpression distinct(
        QStringLiteral("^\\s*select\\s+distinct\\s+(\\w+)\\s+from\\s+(\\w+)(\\s+where\\s+.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = distinct.match(QString::fromUtf8(out)); m.hasMatch()) {
        // Texts the collation takes as one but the file tells apart stay apart.
        const QString column = m.captured(1);
        const QString groups = FoldedColumns().contains(column.toLower())
                                   ? QStringLiteral("%1, lower(%1 COLLATE \"C\")").arg(column)
                                   : column;
        out = m.captured(3).isEmpty()
                  ? QStringLiteral("select %1 from %2 group by %3 order by %3")
                        .arg(column, m.captured(2), groups)
                        .toUtf8()
                  : QStringLiteral("select %1 from %2%3 group by %4 order by min(ctid)")
                        .arg(column, m.captured(2), m.captured(3), groups)
                        .toUtf8();
    }
    // A range of one column comes in that column's order, as the file's index gives it.
    static const QRegularExpression range(
        QStringLiteral(
            "^\\s*select\\s+\\*\\s+from\\s+\\w+\\s+where\\s+(\\w+)\\s*>=\\s*\\$\\d+\\s+and\\s+"
            "\\1\\s*<=\\s*\\$\\d+\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = range.match(QString::fromUtf8(out)); m.hasMatch())
        out += " order by " + m.captured(1).toUtf8() + ", ctid";
    // Comparisons stand after "where"; an update's "set" before it assigns.
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto m = where.match(QString::fromUtf8(out)); m.hasMatch()) {
        const qsizetype start = QString::fromUtf8(out).left(m.capturedEnd()).toUtf8().size();
        out = out.left(start) + ExactOutsideQuotes(out.mid(start));
    }
    static const QRegularExpression binary(QStringLiteral("\\bcollate\\s+binary\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nocase(QStringLiteral("\\bcollate\\s+nocase\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(out);
    if (!text.contains(QLatin1String("collate"), Qt::CaseInsensitive)) return out;
    text.replace(binary, QStringLiteral("collate \"C\""));
    text.replace(nocase, QStringLiteral("collate quillon_nocase"));
    return text.toUtf8();
}

QByteArray ServerLimited(const QByteArray& sql, qint64 limit) {
    static const QRegularExpression reading(QStringLiteral("^\\s*(select|with)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (limit < 0 || !reading.match(QString::fromUtf8(sql)).hasMatch()) return sql;
    return "select * from (" + sql + ") as quillon_rows limit " + QByteArray::number(limit);
}

std::unique_ptr<RowSet> RunQueryOnServer(const QString& connectionText, const QString& statement,
                                         const QStringList& values, QString& status) {
    return RunStatement(
        statement, status,
        [&](QString& error) { return ServerForStatement(connectionText, error); },
        [&](const std::shared_ptr<ServerConnection>& connection, QString& error) {
            return connection->Exec(ServerStatement(statement), ServerTexts(values), Rerun::Same,
                                    error) != nullptr;
        },
        [&](const std::shared_ptr<ServerConnection>& connection, const QString& sql,
            QString& error) { return RowSet::OpenOnServer(connection, sql, values, error); });
}

}  // namespace data
