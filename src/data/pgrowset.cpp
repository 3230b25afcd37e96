// The row set's reading, counting and appending on the server, and RunQuery there; the rows
// are kept exactly as the file's are, so everything after reading is the same code.

#include <libpq-fe.h>

#include <QHash>

#include "data/pgconnection.h"
#include "data/rowset.h"
#include "data/runstatement.h"
#include "data/tables.h"

namespace data {

namespace {

constexpr qint64 kRowsReadAtOpen = 256;  // as on the file (rowset.cpp)

// The server's type numbers (pg_type.oid), fixed since long.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

int TypeOfServer(Oid type) {
    switch (type) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return kTypeInteger;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return kTypeDouble;
        case kDate:
            return kTypeDate;
        case kTimestamp:
        case kTimestampTz:
            return kTypeDateTime;
        default:
            return kTypeText;
    }
}

// The server folds unquoted names to lower case; a column comes back under the spelling the
// schema gives it, as on the file.
QString SchemaSpelling(const char* name) {
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> names;
        for (const TableShape& table : Tables()) {
            names.insert(QString::fromLatin1(table.name).toLower(),
                         QString::fromLatin1(table.name));
            for (const QString& column : table.columns) names.insert(column.toLower(), column);
        }
        names.insert(QStringLiteral("table_name"), QStringLiteral("table_Name"));
        names.insert(QStringLiteral("row_count"), QStringLiteral("row_Count"));
        return names;
    }();
    const QString folded = QString::fromUtf8(name);
    return spellings.value(folded, folded);
}

// Rows of the tally beyond which a reader folds a table's rows into one.
constexpr qint64 kTallyRowsKept = 64;

qint64 FirstNumber(const ServerResult& result) {
    return result && PQntuples(result.get()) == 1 && !PQgetisnull(result.get(), 0, 0)
               ? QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong()
               : 0;
}

}  // namespace

std::optional<qint64> ServerTally(ServerConnection& running, const QString& table) {
    QString error;
    std::shared_ptr<ServerConnection> own = running.Another(error);
    if (!own) return std::nullopt;
    const ServerValues name = ServerTexts({table});
    ServerResult committed = own->Exec(
        "select sum(row_count), count(*) from tally_Form where table_name = $1", name, error);
    if (!committed || PQntuples(committed.get()) != 1 || PQgetisnull(committed.get(), 0, 0))
        return std::nullopt;
    const qint64 count = QByteArray(PQgetvalue(committed.get(), 0, 0)).toLongLong();
    // One statement folds them, whoever else reads or writes meanwhile: the rows it removes
    // are those it sums, and a writer only ever adds rows.
    if (QByteArray(PQgetvalue(committed.get(), 0, 1)).toLongLong() > kTallyRowsKept)
        own->Exec(
            "with folded as (delete from tally_Form where table_name = $1 returning "
            "row_count) insert into tally_Form (table_Name, row_Count) select $1, "
            "sum(row_count) from folded having count(*) > 0",
            name, error);
    if (!running.InTransaction()) return count;
    ServerResult mine =
        running.Exec("select nullif(current_setting($1, true), '')::bigint",
                     ServerTexts({QStringLiteral("quillon.tally_") + table.toLower()}), error);
    return count + FirstNumber(mine);
}

// The server's half of a row set: its statements, on the connection it was opened on.
class ServerRows : public RowSet::Source {
  public:
    bool ReadRows(RowSet& rows, qint64 limit, bool& complete, FailureSink error) override {
        return rows.ServerReadRows(limit, complete, error);
    }
    bool CountRows(RowSet& rows, FailureSink error) override { return rows.ServerCountRows(error); }
    bool AppendRow(RowSet& rows, FailureSink error) override { return rows.ServerAppendRow(error); }
    void NoteFailure(RowSet& rows) override { data::NoteFailure(rows.server_.get()); }
};

std::unique_ptr<RowSet> RowSet::OpenOnServer(std::shared_ptr<ServerConnection> server,
                                             const QString& sql, const QStringList& values,
                                             FailureSink error) {
    std::unique_ptr<RowSet> rowSet(
        new RowSet(std::make_unique<ServerRows>(), sql.toUtf8(), values));
    rowSet->server_ = std::move(server);
    if (!rowSet->Prepare(error)) return nullptr;
    return rowSet;
}

std::unique_ptr<RowSet> RowSet::OpenWholeOnServer(std::shared_ptr<ServerConnection> server,
                                                  const QString& sql, const QStringList& values,
                                                  FailureSink error) {
    std::unique_ptr<RowSet> rowSet(
        new RowSet(std::make_unique<ServerRows>(), sql.toUtf8(), values));
    rowSet->server_ = std::move(server);
    if (!rowSet->PrepareWhole(error)) return nullptr;
    return rowSet;
}

bool RowSet::ServerReadRows(qint64 limit, bool& complete, FailureSink error) {
    const QByteArray sql = ServerStatement(QString::fromUtf8(sql_));
    // Each column's kind, known from the first result: the server says it once per result.
    std::vector<Kind> kindOf;
    const auto take = [&](const PGresult* r, qint64 most) {
        const int count = PQnfields(r);
        if (kindOf.empty()) {
            const bool firstRead = columns_.empty();
            kindOf.assign(static_cast<size_t>(count), Kind::Text);
            for (int c = 0; c < count; ++c) {
                const int type = TypeOfServer(PQftype(r, c));
                kindOf[static_cast<size_t>(c)] = type == kTypeInteger  ? Kind::Integer
                                                 : type == kTypeDouble ? Kind::Real
                                                                       : Kind::Text;
                if (firstRead) columns_.push_back({SchemaSpelling(PQfname(r, c)), type});
            }
        }
        const qint64 kept = std::min<qint64>(PQntuples(r), most);
        for (int row = 0; row < kept; ++row) {
            for (int c = 0; c < count; ++c) {
                if (PQgetisnull(r, row, c)) {
                    kinds_.push_back(Kind::Null);
                } else {
                    kinds_.push_back(kindOf[static_cast<size_t>(c)]);
                    pool_.append(PQgetvalue(r, row, c),
                                 static_cast<size_t>(PQgetlength(r, row, c)));
                }
                starts_.push_back(static_cast<std::uint32_t>(pool_.size()));
            }
            ++rowsRead_;
        }
    };
    if (limit < 0) {
        // Every row: taken from the server a row at a time into the row set's own store, so
        // that a million scores are never held in a result of the server's besides.
        const qint64 rowsBefore = rowsRead_;
        const size_t cellsBefore = kinds_.size();
        const size_t bytesBefore = pool_.size();
        const auto restart = [&] {
            rowsRead_ = rowsBefore;
            kinds_.resize(cellsBefore);
            starts_.resize(cellsBefore + 1);
            pool_.resize(bytesBefore);
        };
        complete = true;
        return server_->ExecRows(
            sql, ServerTexts(values_), [&](const PGresult* r) { take(r, PQntuples(r)); }, restart,
            error);
    }
    // One row past the limit tells whether there are more.
    ServerResult result = server_->Exec(ServerLimited(sql, limit + 1), ServerTexts(values_), error);
    if (!result) return false;
    const qint64 rows = PQntuples(result.get());
    kinds_.reserve(kinds_.size() +
                   static_cast<size_t>(std::min(rows, limit) * PQnfields(result.get())));
    starts_.reserve(kinds_.capacity() + 1);
    take(result.get(), limit);
    complete = rows <= limit;
    return true;
}

bool RowSet::ServerCountRows(FailureSink error) {
    // A whole table's count stands in the tally, kept by triggers on the server too; a
    // teacher's views show a part of the table, which the tally does not count.
    if (!table_.isEmpty() && !SomeClassesOnly()) {
        const std::optional<qint64> count = ServerTally(*server_, table_);
        if (count && *count > kRowsReadAtOpen) {
            recordCount_ = *count;
            return true;
        }
    }
    const QByteArray sql =
        "select count(*) from (" + ServerStatement(QString::fromUtf8(sql_)) + ") as quillon_rows";
    ServerResult result = server_->Exec(sql, ServerTexts(values_), error);
    if (!result) return false;
    recordCount_ = QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
    return true;
}

bool RowSet::ServerAppendRow(FailureSink error) {
    std::vector<std::optional<QString>> texts;
    if (!NewRowTexts(texts, error)) return false;
    QByteArray names;
    QByteArray markers;
    ServerValues values;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (c > 0) {
            names += ',';
            markers += ',';
        }
        names += columns_[c].name.toUtf8();
        markers += '$' + QByteArray::number(static_cast<qulonglong>(c + 1));
        if (texts[c])
            values.emplace_back(texts[c]->toUtf8());
        else
            values.emplace_back();
    }
    const QByteArray sql =
        "insert into " + table_.toUtf8() + " (" + names + ") values (" + markers + ")";
    return server_->Exec(sql, values, error) != nullptr;
}

std::unique_ptr<RowSet> RunQueryOnServer(const QString& connectionText, const QString& statement,
                                         const QStringList& values, QString& status,
                                         Failure& failure, bool whole) {
    return RunStatement(
        statement, status, failure,
        [&](FailureSink error) { return ServerForStatement(connectionText, error); },
        [&](const std::shared_ptr<ServerConnection>& connection, FailureSink error) {
            return connection->Exec(ServerStatement(statement), ServerTexts(values), error) !=
                   nullptr;
        },
        [&](const std::shared_ptr<ServerConnection>& connection, const QString& sql,
            FailureSink error) {
            return whole ? RowSet::OpenWholeOnServer(connection, sql, values, error)
                         : RowSet::OpenOnServer(connection, sql, values, error);
        });
}

}  // namespace data
