#include "data/rowset.h"

#include <sqlite3.h>

#include "base/text.h"
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>

#include "data/connection.h"
#include "data/dates.h"
#include "data/detail.h"
#include "data/failure.h"
#include "data/runquery.h"
#include "data/tables.h"

namespace data {

namespace {

// A statement with few rows is read whole when it is opened; beyond that the engine counts
// the rows and they are read only when somebody asks for them.
constexpr qint64 kRowsReadAtOpen = 256;
constexpr size_t kRowsRoomAtOpen = 32;
constexpr size_t kLargeRowSetBytes = size_t{16} << 20;

int TypeOfDeclared(const char* declared) {
    if (!declared) return 0;
    if (qstricmp(declared, "DATE") == 0) return kTypeDate;
    if (qstricmp(declared, "DATETIME") == 0) return kTypeDateTime;
    return kTypeText;
}

int TypeOfValue(int sqliteType) {
    switch (sqliteType) {
        case SQLITE_INTEGER:
            return kTypeInteger;
        case SQLITE_FLOAT:
            return kTypeDouble;
        default:
            return kTypeText;
    }
}

bool IsName(QByteArrayView word) {
    if (word.isEmpty() || (word.front() >= '0' && word.front() <= '9')) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// The blanks between words, as QByteArray::simplified knows them.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool SameWord(QByteArrayView word, const char* expected) {
    return qstrnicmp(word.data(), word.size(), expected) == 0;
}

// The table of a statement that reads one table whole, its columns in the table's order:
// the four words "select * from <table>" (the one statement a row set appends through),
// the table spelled as the schema spells it when it is one of its own. Empty for any other
// statement. Asked of every statement a row set opens, so it reads the words in place.
QString TableOfSelectAll(const QByteArray& sql) {
    std::array<QByteArrayView, 5> words;
    std::size_t count = 0;
    for (qsizetype at = 0; count < words.size();) {
        while (at < sql.size() && IsBlank(sql[at])) ++at;
        if (at == sql.size()) break;
        const qsizetype start = at;
        while (at < sql.size() && !IsBlank(sql[at])) ++at;
        words[count++] = QByteArrayView(sql.constData() + start, at - start);
    }
    if (count != 4 || !SameWord(words[0], "select") || words[1] != "*" ||
        !SameWord(words[2], "from") || !IsName(words[3]))
        return {};
    const QString table = QString::fromLatin1(words[3]);
    const QString spelled = TableNamed(table);
    return spelled.isEmpty() ? table : spelled;
}

// The stored text of a value written into a column of the given type, or nothing when the
// column refuses it.
std::optional<QString> StoredText(const QVariant& value, int type) {
    if (type == kTypeDate) {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(base::Text(kDateFormat));
        const auto date = ParseDateText(value.toString());
        if (!date) return std::nullopt;
        return date->toString(base::Text(kDateFormat));
    }
    if (type == kTypeDateTime) {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(base::Text(kDateTimeFormat));
        const auto moment = ParseDateTimeText(value.toString());
        if (!moment) return std::nullopt;
        return moment->toString(base::Text(kDateTimeFormat));
    }
    return value.toString();
}

}  // namespace

// --- Field ---

QVariant Field::Value() const {
    if (rowSet_->adding_) {
        if (index_ < 0 || index_ >= static_cast<int>(rowSet_->newRow_.size())) return {};
        return rowSet_->newRow_[static_cast<size_t>(index_)];
    }
    return rowSet_->CellValue(index_);
}

QString Field::Text() const {
    if (!rowSet_->adding_) return rowSet_->CellText(index_);
    const QVariant value = Value();
    return value.isNull() ? QString() : value.toString();
}

QString Field::Trimmed() const { return base::TrimBlanks(Text()); }

std::string_view Field::Utf8() const {
    if (!rowSet_->adding_) return rowSet_->CellUtf8(index_);
    // A row being added has no stored text yet.
    return {};
}

bool Field::IsNull() const {
    if (!rowSet_->adding_) return rowSet_->CellIsNull(index_);
    return Value().isNull();
}

int Field::Type() const {
    if (index_ < 0 || index_ >= rowSet_->FieldCount()) return 0;
    return rowSet_->columns_[static_cast<size_t>(index_)].type;
}

QString Field::Name() const {
    if (index_ < 0 || index_ >= rowSet_->FieldCount()) return {};
    return rowSet_->columns_[static_cast<size_t>(index_)].name;
}

void Field::SetValue(const QVariant& value) const {
    if (!rowSet_->adding_ || index_ < 0 || index_ >= rowSet_->FieldCount()) return;
    rowSet_->newRow_[static_cast<size_t>(index_)] = value;
}

// --- RowSet ---

// The file's half of a row set: its connection's statements.
class FileRows : public RowSet::Source {
  public:
    bool ReadRows(RowSet& rows, qint64 limit, bool& complete, FailureSink error) override {
        return rows.FileReadRows(limit, complete, error);
    }
    bool CountRows(RowSet& rows, FailureSink error) override { return rows.FileCountRows(error); }
    bool AppendRow(RowSet& rows, FailureSink error) override { return rows.FileAppendRow(error); }
    void NoteFailure(RowSet& rows) override { data::NoteFailure(rows.connection_.get()); }
};

RowSet::RowSet(std::unique_ptr<Source> source, QByteArray sql, QStringList values)
    : source_(std::move(source)), sql_(std::move(sql)), values_(std::move(values)) {}

RowSet::~RowSet() = default;

std::unique_ptr<RowSet> RowSet::Open(std::shared_ptr<Connection> connection, const QString& sql,
                                     const QStringList& values, FailureSink error) {
    std::unique_ptr<RowSet> rowSet(new RowSet(std::make_unique<FileRows>(), sql.toUtf8(), values));
    rowSet->connection_ = std::move(connection);
    if (!rowSet->Prepare(error)) return nullptr;
    return rowSet;
}

std::unique_ptr<RowSet> RowSet::OpenWhole(std::shared_ptr<Connection> connection,
                                          const QString& sql, const QStringList& values,
                                          FailureSink error) {
    std::unique_ptr<RowSet> rowSet(new RowSet(std::make_unique<FileRows>(), sql.toUtf8(), values));
    rowSet->connection_ = std::move(connection);
    if (!rowSet->PrepareWhole(error)) return nullptr;
    return rowSet;
}

bool RowSet::PrepareWhole(FailureSink error) {
    bool complete = false;
    if (!ReadRows(-1, complete, error)) return false;
    table_ = TableOfSelectAll(sql_);
    read_ = true;
    recordCount_ = rowsRead_;
    return true;
}

bool RowSet::Prepare(FailureSink error) {
    bool complete = false;
    if (!ReadRows(kRowsReadAtOpen, complete, error)) return false;
    table_ = TableOfSelectAll(sql_);
    if (complete) {
        read_ = true;
        recordCount_ = rowsRead_;
        return true;
    }
    bytesPerRow_ = pool_.size() / static_cast<size_t>(rowsRead_);
    ReleaseRows();
    return CountRows(error);
}

void RowSet::ReleaseRows() {
    const size_t held = pool_.capacity() + starts_.capacity() * sizeof(std::uint32_t);
    // Swapped with fresh ones: assigning "{}" would empty them and keep their memory.
    std::vector<Kind>().swap(kinds_);
    std::vector<std::uint32_t>{0}.swap(starts_);
    std::string().swap(pool_);
    rowsRead_ = 0;
#ifdef __GLIBC__
    // After a million rows the allocator keeps the freed blocks for itself; hand them back
    // so a grid of a million scores is not followed by the row set's memory as well.
    if (held > kLargeRowSetBytes) malloc_trim(0);
#else
    Q_UNUSED(held);
#endif
}

bool RowSet::ReadRows(qint64 limit, bool& complete, FailureSink error) {
    return source_->ReadRows(*this, limit, complete, error);
}

bool RowSet::FileReadRows(qint64 limit, bool& complete, FailureSink error) {
    PreparedStatement stmt;
    if (!stmt.Prepare(*connection_, sql_, error) || !stmt.BindTexts(values_, error)) return false;
    sqlite3_stmt* s = stmt.get();
    // The columns are asked after the first step: a statement kept prepared since before
    // another connection changed its table is prepared again by that step, and only then
    // tells the columns it reads now ("select *" gains the column added meanwhile).
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = FileFailed(connection_->handle());
        return false;
    }
    const int count = sqlite3_column_count(s);
    if (columns_.empty()) {
        // Room for the cells of a short result at once: a lookup's rows are not copied over
        // and over as they come.
        const size_t cells = static_cast<size_t>(count) * kRowsRoomAtOpen;
        kinds_.reserve(cells);
        starts_.reserve(cells + 1);
        pool_.reserve(cells * 8);
        columns_.reserve(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c)
            columns_.push_back({QString::fromUtf8(sqlite3_column_name(s, c)),
                                TypeOfDeclared(sqlite3_column_decltype(s, c))});
    } else if (count != FieldCount()) {
        // The rows read later would not fit the columns told at opening.
        error = Failure(
            QStringLiteral("the columns of the statement changed while its rows were read"));
        return false;
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(s)) {
        // One row past the limit was stepped to: the result is longer than that.
        if (limit >= 0 && rowsRead_ >= limit) break;
        for (int c = 0; c < count; ++c) {
            const int type = sqlite3_column_type(s, c);
            Column& column = columns_[static_cast<size_t>(c)];
            if (column.type == 0 && type != SQLITE_NULL) column.type = TypeOfValue(type);
            switch (type) {
                case SQLITE_NULL:
                    kinds_.push_back(Kind::Null);
                    break;
                case SQLITE_INTEGER:
                    kinds_.push_back(Kind::Integer);
                    break;
                case SQLITE_FLOAT:
                    kinds_.push_back(Kind::Real);
                    break;
                default:
                    kinds_.push_back(Kind::Text);
                    break;
            }
            if (type != SQLITE_NULL) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                pool_.append(text, static_cast<size_t>(sqlite3_column_bytes(s, c)));
            }
            starts_.push_back(static_cast<std::uint32_t>(pool_.size()));
        }
        ++rowsRead_;
    }
    complete = rc != SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = FileFailed(connection_->handle());
        return false;
    }
    return true;
}

// A whole table's count stands in the tally kept by triggers; anything else is counted.
bool RowSet::CountFromTally() {
    // A teacher's views show a part of the table: the tally counts all of it.
    if (table_.isEmpty() || connection_->Narrowed().views) return false;
    PreparedStatement stmt;
    QString ignored;
    const QByteArray sql =
        QByteArray("select row_Count from ") + kTallyTable + " where table_Name = ?";
    if (!stmt.Prepare(*connection_, sql, ignored) || !stmt.BindTexts({table_}, ignored))
        return false;
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return false;
    const qint64 count = sqlite3_column_int64(stmt.get(), 0);
    // The tally is a copy kept by triggers; one that cannot be right (edited by hand, from a
    // damaged file) is not believed, and the rows are counted instead.
    if (!CountIsPossible(count)) return false;
    recordCount_ = count;
    return true;
}

// More rows than are read at opening (the count is asked only when there are), and no more
// than the file has bytes.
bool RowSet::CountIsPossible(qint64 count) const {
    if (count <= kRowsReadAtOpen) return false;
    PreparedStatement pages;
    QString ignored;
    if (!pages.Prepare(connection_->handle(),
                       "select page_count * page_size from pragma_page_count, pragma_page_size",
                       ignored) ||
        sqlite3_step(pages.get()) != SQLITE_ROW)
        return false;
    return count <= sqlite3_column_int64(pages.get(), 0);
}

bool RowSet::CountRows(FailureSink error) { return source_->CountRows(*this, error); }

bool RowSet::FileCountRows(FailureSink error) {
    if (CountFromTally()) return true;
    PreparedStatement stmt;
    const QByteArray sql = "select count(*) from (" + sql_ + ")";
    if (!stmt.Prepare(*connection_, sql, error) || !stmt.BindTexts(values_, error)) return false;
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
        error = FileFailed(connection_->handle());
        return false;
    }
    recordCount_ = sqlite3_column_int64(stmt.get(), 0);
    return true;
}

void RowSet::EnsureRead() {
    if (read_ || !source_) return;
    read_ = true;
    // The count and the rows seen at opening tell the size: reserving it spares the copies
    // and the slack of growing, which for a million scores is most of the memory.
    const size_t cells = static_cast<size_t>(recordCount_) * columns_.size();
    kinds_.reserve(cells);
    starts_.reserve(cells + 1);
    pool_.reserve(bytesPerRow_ * static_cast<size_t>(recordCount_) / 8 * 9);
    bool complete = false;
    if (ReadRows(-1, complete, readFailed_)) return;
    // A list that silently ends early would pass for the whole one: it holds nothing instead.
    ReleaseRows();
    readFailure_ = FailureStatus(readFailed_);
    if (onReadFailure_) onReadFailure_(readFailure_, readFailed_);
}

void RowSet::OnReadFailure(std::function<void(const QString& status)> handler) {
    OnReadFailure(
        [handler = std::move(handler)](const QString& status, const Failure&) { handler(status); });
}

void RowSet::OnReadFailure(
    std::function<void(const QString& status, const Failure& failure)> handler) {
    onReadFailure_ = std::move(handler);
    if (ReadFailed() && onReadFailure_) onReadFailure_(readFailure_, readFailed_);
}

bool RowSet::AtEnd() {
    EnsureRead();
    return position_ >= rowsRead_;
}

void RowSet::MoveNext() {
    EnsureRead();
    if (position_ < rowsRead_) ++position_;
}

int RowSet::IndexOf(const QString& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// The index of a cell of the current row, or -1 past the end or outside the columns.
qint64 RowSet::CellIndex(int column) const {
    const_cast<RowSet*>(this)->EnsureRead();
    if (column < 0 || column >= FieldCount() || position_ >= rowsRead_) return -1;
    return position_ * static_cast<qint64>(columns_.size()) + column;
}

bool RowSet::CellIsNull(int column) const {
    const qint64 cell = CellIndex(column);
    return cell < 0 || kinds_[static_cast<size_t>(cell)] == Kind::Null;
}

// The stored text itself: grids read every cell this way, so it skips the QVariant.
QString RowSet::CellText(int column) const {
    const qint64 cell = CellIndex(column);
    if (cell < 0) return {};
    const size_t at = static_cast<size_t>(cell);
    return QString::fromUtf8(pool_.data() + starts_[at],
                             static_cast<qsizetype>(starts_[at + 1] - starts_[at]));
}

std::string_view RowSet::CellUtf8(int column) const {
    const qint64 cell = CellIndex(column);
    if (cell < 0) return {};
    const size_t at = static_cast<size_t>(cell);
    return std::string_view(pool_.data() + starts_[at], starts_[at + 1] - starts_[at]);
}

std::size_t RowSet::TextBytes() {
    EnsureRead();
    return pool_.size();
}

QVariant RowSet::CellValue(int column) const {
    const qint64 cell = CellIndex(column);
    if (cell < 0) return {};
    const QString text = CellText(column);
    switch (kinds_[static_cast<size_t>(cell)]) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return text.toLongLong();
        case Kind::Real:
            return text.toDouble();
        case Kind::Text:
            return text;
    }
    return {};
}

void RowSet::AddNew() {
    adding_ = true;
    newRow_.assign(columns_.size(), QVariant());
}

bool RowSet::Update(QString& status) {
    Failure failure;
    return Update(status, failure);
}

bool RowSet::Update(QString& status, Failure& failure) {
    const bool ok = AppendRow(failure);
    adding_ = false;
    newRow_.clear();
    if (!ok) {
        status = FailureStatus(failure);
        if (source_) source_->NoteFailure(*this);
    }
    return ok;
}

bool RowSet::AppendRow(FailureSink error) {
    if (!source_) {
        error = Failure(QStringLiteral("the row set is closed"));
        return false;
    }
    if (!adding_ || table_.isEmpty()) {
        error = Failure(QStringLiteral("rows can only be added to a row set of one whole table"));
        return false;
    }
    return source_->AppendRow(*this, error);
}

bool RowSet::FileAppendRow(FailureSink error) {
    QStringList names;
    QStringList markers;
    for (const Column& column : columns_) {
        names << QLatin1Char('"') + column.name + QLatin1Char('"');
        markers << QStringLiteral("?");
    }
    const QString sql =
        QStringLiteral("insert into \"%1\" (%2) values (%3)")
            .arg(table_, names.join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
    PreparedStatement stmt;
    if (!stmt.Prepare(*connection_, sql.toUtf8(), error)) return false;
    if (!BindNewRow(stmt.get(), error)) return false;
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = FileFailed(connection_->handle());
        return false;
    }
    return true;
}

bool RowSet::BindNewRow(void* statement, FailureSink error) const {
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    for (size_t c = 0; c < columns_.size(); ++c) {
        const int marker = static_cast<int>(c) + 1;
        const QVariant& value = newRow_[c];
        if (value.isNull()) {
            sqlite3_bind_null(stmt, marker);
            continue;
        }
        const auto text = StoredText(value, columns_[c].type);
        if (!text) {
            error = Failure(QStringLiteral("\"%1\" is not a valid value for the date column %2")
                                .arg(value.toString(), columns_[c].name));
            return false;
        }
        const QByteArray utf8 = text->toUtf8();
        sqlite3_bind_text(stmt, marker, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    return true;
}

bool RowSet::NewRowTexts(std::vector<std::optional<QString>>& texts, FailureSink error) const {
    texts.clear();
    for (size_t c = 0; c < columns_.size(); ++c) {
        const QVariant& value = newRow_[c];
        if (value.isNull()) {
            texts.emplace_back();
            continue;
        }
        const auto text = StoredText(value, columns_[c].type);
        if (!text) {
            error = Failure(QStringLiteral("\"%1\" is not a valid value for the date column %2")
                                .arg(value.toString(), columns_[c].name));
            return false;
        }
        texts.push_back(text);
    }
    return true;
}

void RowSet::Close() {
    source_.reset();
    connection_.reset();
    server_.reset();
    read_ = true;
    ReleaseRows();
    position_ = 0;
    adding_ = false;
}

}  // namespace data
