#include <libpq-fe.h>

#include <QSet>
#include <algorithm>

#include "base/text.h"
#include "data/pgconnection.h"
#include "data/server.h"

namespace data {

namespace {

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The statement's text read piece by piece: quoted texts whole, words, markers, the rest
// byte by byte.
class Scanner {
  public:
    explicit Scanner(const QByteArray& text) : text_(text) {}
    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_.at(at_); }
    qsizetype Position() const { return at_; }
    void Rewind(qsizetype at) { at_ = at; }
    QByteArray Blanks() {
        return Take([](char c) { return c == ' ' || c == '\n' || c == '\t'; });
    }
    QByteArray Word() { return Take(IsWordByte); }
    // A quoted text or name up to its closing quote (a doubled quote closes and opens again).
    QByteArray Quoted() {
        const qsizetype start = at_;
        const qsizetype close = text_.indexOf(text_.at(at_), at_ + 1);
        at_ = close < 0 ? text_.size() : close + 1;
        return text_.mid(start, at_ - start);
    }
    // A "?" or "?N" marker: its number, SQLite's way (a bare one is one past the highest yet).
    int Marker() {
        ++at_;
        const QByteArray digits = Word();
        const int number = digits.isEmpty() ? highest_ + 1 : digits.toInt();
        highest_ = std::max(highest_, number);
        return number;
    }
    // One of the comparisons the file's rule applies to, or nothing.
    QByteArray Comparison() {
        for (const char* op : {"<>", "!=", "="})
            if (text_.mid(at_).startsWith(op)) {
                at_ += qsizetype(qstrlen(op));
                return op;
            }
        return {};
    }
    char Next() { return text_.at(at_++); }

  private:
    template <typename Test>
    QByteArray Take(Test test) {
        const qsizetype start = at_;
        while (!AtEnd() && test(text_.at(at_))) ++at_;
        return text_.mid(start, at_ - start);
    }
    const QByteArray& text_;
    qsizetype at_ = 0;
    int highest_ = 0;
};

QByteArray MarkerText(int number) { return '$' + QByteArray::number(number); }

// The server's collation ignores more than letter case: full-width and half-width forms,
// accents of other letters' case, ligatures and invisible marks. The file's NOCASE folds the
// ASCII letters A-Z only, so a comparison of a folded column with a value also asks the
// texts to agree once those letters alone are folded; the collation's own "=" stays in front
// so that its index still finds the rows.
QByteArray ExactComparison(const QByteArray& column, const QByteArray& op, int marker) {
    const QByteArray value = MarkerText(marker);
    const QByteArray folded = "lower(" + column + " COLLATE \"C\")";
    const QByteArray foldedValue = "lower(" + value + " COLLATE \"C\")";
    if (op == "=")
        return '(' + column + " = " + value + " AND " + folded + " = " + foldedValue + ')';
    return '(' + column + " <> " + value + " OR " + folded + " <> " + foldedValue + ')';
}

}  // namespace

QByteArray ServerStatement(const QString& statement) {
    const QByteArray in = statement.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 8);
    Scanner scan(in);
    // Comparisons stand after "where"; an update's "set" before it assigns.
    bool comparing = false;
    while (!scan.AtEnd()) {
        const char c = scan.Peek();
        if (c == '\'' || c == '"') {
            out += scan.Quoted();
        } else if (c == '?') {
            out += MarkerText(scan.Marker());
        } else if (!IsWordByte(c)) {
            out += scan.Next();
        } else {
            QByteArray word = scan.Word();
            while (scan.Peek() == '.' && !word.isEmpty()) {
                scan.Next();
                word += '.' + scan.Word();
            }
            if (word.compare("where", Qt::CaseInsensitive) == 0) comparing = true;
            const QByteArray column = word.mid(word.lastIndexOf('.') + 1).toLower();
            const qsizetype after = scan.Position();
            if (comparing && ServerFoldedColumns().contains(QString::fromLatin1(column))) {
                // "<column> <op> <marker>", unless the marker is given a collation of its own.
                scan.Blanks();
                const QByteArray op = scan.Comparison();
                scan.Blanks();
                if (!op.isEmpty() && scan.Peek() == '?') {
                    const int marker = scan.Marker();
                    const qsizetype end = scan.Position();
                    scan.Blanks();
                    const qsizetype next = scan.Position();
                    const bool collated = scan.Word().compare("collate", Qt::CaseInsensitive) == 0;
                    if (!collated) {
                        scan.Rewind(end);
                        out += ExactComparison(word, op, marker);
                        continue;
                    }
                    scan.Rewind(next);
                    out += word + ' ' + op + ' ' + MarkerText(marker) + ' ';
                    continue;
                }
                scan.Rewind(after);
            }
            out += word;
        }
    }
    return out;
}

QByteArray ServerLimited(const QByteArray& sql, qint64 limit) {
    const QByteArray start = sql.trimmed().left(6).toLower();
    const bool reading = start == "select" || start.startsWith("with");
    if (limit < 0 || !reading) return sql;
    return "select * from (" + sql + ") as quillon_rows limit " + QByteArray::number(limit);
}

}  // namespace data
