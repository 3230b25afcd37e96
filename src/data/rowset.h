#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/failure.h"

namespace data {

class Connection;
class RowSet;
class ServerConnection;

// Column type codes, as the grids know them.
inline constexpr int kTypeInteger = 3;
inline constexpr int kTypeDouble = 5;
inline constexpr int kTypeDate = 133;
inline constexpr int kTypeDateTime = 135;
inline constexpr int kTypeText = 202;

// One column of the current row, or of the row being added after AddNew.
class Field {
  public:
    QVariant Value() const;   // null-aware
    QString Text() const;     // Null becomes the empty text
    QString Trimmed() const;  // Text() without blanks (character 32) at both ends
    // The stored UTF-8 of Text(), without a copy; valid until the row set moves or closes.
    std::string_view Utf8() const;
    bool IsNull() const;
    int Type() const;
    QString Name() const;
    // Sets the column of the row being added (after AddNew, before Update).
    void SetValue(const QVariant& value) const;

  private:
    friend class RowSet;
    Field(RowSet* rowSet, int index) : rowSet_(rowSet), index_(index) {}
    RowSet* rowSet_;
    int index_;
};

// The result of a reading statement: a forward cursor over its rows. Rows are read when they
// are first asked for, then all at once, and the statement is finalized, so an open row set
// holds no read lock; it keeps its connection only for appends.
class RowSet {
  public:
    ~RowSet();
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    bool AtEnd();
    void MoveNext();
    int FieldCount() const { return static_cast<int>(columns_.size()); }
    Field Fields(int index) { return Field(this, index); }
    Field Fields(const QString& name) { return Field(this, IndexOf(name)); }
    // The exact number of rows, known right after opening.
    qint64 RecordCount() const { return recordCount_; }
    // Whether the rows have been read yet (a row set opened only to append reads none).
    bool RowsLoaded() const { return read_; }
    // The UTF-8 bytes of every text of every row, read now if they were not yet: what a copy
    // of all rows will need.
    std::size_t TextBytes();

    // Appending: AddNew, set each column with Fields(n).SetValue, then Update. Only a row set
    // opened on "select * from <table>" can append. A date column takes only a text that is a
    // date, stored as yyyy-mm-dd. On failure Update leaves the failure message in `status`
    // and writes nothing.
    void AddNew();
    bool Update(QString& status);
    // The same, and the failure that `status` tells of in `failure`.
    bool Update(QString& status, Failure& failure);

    void Close();

    // Rows that are read on first use can fail to read (a damaged page, a lost disk): such a
    // row set then holds no rows at all, never a shorter list, and tells `handler` once with
    // the failure status ("查询错误: ..."). ReadFailed() says whether it happened.
    void OnReadFailure(std::function<void(const QString& status)> handler);
    // The same, `handler` told the failure too.
    void OnReadFailure(std::function<void(const QString& status, const Failure& failure)> handler);
    bool ReadFailed() const { return !readFailure_.isEmpty(); }

    // Opens a row set on `sql` (already trimmed). Reads the rows at once when there are few,
    // and otherwise asks the engine for the count. Returns nothing on failure.
    static std::unique_ptr<RowSet> Open(std::shared_ptr<Connection> connection, const QString& sql,
                                        const QStringList& values, FailureSink error);
    // The same on a server connection (pgrowset.cpp).
    static std::unique_ptr<RowSet> OpenOnServer(std::shared_ptr<ServerConnection> server,
                                                const QString& sql, const QStringList& values,
                                                FailureSink error);
    // Opens a row set on `sql` with every row read at once, in one run of the statement, and
    // the count taken from them: for a result wanted whole, where a GROUP BY would otherwise
    // pay its sort again for the count and for the rows.
    static std::unique_ptr<RowSet> OpenWhole(std::shared_ptr<Connection> connection,
                                             const QString& sql, const QStringList& values,
                                             FailureSink error);
    static std::unique_ptr<RowSet> OpenWholeOnServer(std::shared_ptr<ServerConnection> server,
                                                     const QString& sql, const QStringList& values,
                                                     FailureSink error);

    // The engine's half of a row set: it reads the rows, counts them and appends, on the file
    // (FileRows, rowset.cpp) or on a server (ServerRows, pgrowset.cpp). The row set reaches
    // its engine through it alone, so that each engine's half depends on the row set and the
    // row set on neither.
    class Source {
      public:
        virtual ~Source() = default;
        virtual bool ReadRows(RowSet& rows, qint64 limit, bool& complete, FailureSink error) = 0;
        virtual bool CountRows(RowSet& rows, FailureSink error) = 0;
        virtual bool AppendRow(RowSet& rows, FailureSink error) = 0;
        // Tells the running transaction that an append failed.
        virtual void NoteFailure(RowSet& rows) = 0;
    };

  private:
    friend class Field;
    friend class FileRows;
    friend class ServerRows;
    struct Column {
        QString name;
        int type;
    };
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };

    RowSet(std::unique_ptr<Source> source, QByteArray sql, QStringList values);
    bool Prepare(FailureSink error);
    bool PrepareWhole(FailureSink error);
    bool ReadRows(qint64 limit, bool& complete, FailureSink error);
    bool CountRows(FailureSink error);
    bool FileReadRows(qint64 limit, bool& complete, FailureSink error);
    bool FileCountRows(FailureSink error);
    bool FileAppendRow(FailureSink error);
    bool CountFromTally();
    bool CountIsPossible(qint64 count) const;
    void EnsureRead();
    void ReleaseRows();
    int IndexOf(const QString& name) const;
    qint64 CellIndex(int column) const;
    bool CellIsNull(int column) const;
    QString CellText(int column) const;
    std::string_view CellUtf8(int column) const;
    QVariant CellValue(int column) const;
    bool AppendRow(FailureSink error);
    bool BindNewRow(void* stmt, FailureSink error) const;
    // The stored texts of the row being added (nothing for a null), or false for a value
    // that its column refuses.
    bool NewRowTexts(std::vector<std::optional<QString>>& texts, FailureSink error) const;
    bool ServerReadRows(qint64 limit, bool& complete, FailureSink error);
    bool ServerCountRows(FailureSink error);
    bool ServerAppendRow(FailureSink error);

    std::unique_ptr<Source> source_;  // nothing once closed
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<ServerConnection> server_;  // set instead of connection_ on a server
    QByteArray sql_;
    QStringList values_;
    std::vector<Column> columns_;
    QString table_;  // set when the statement selects all columns of one table

    // Rows kept compactly: a kind byte and a start offset into one UTF-8 pool per cell.
    bool read_ = false;
    std::vector<Kind> kinds_;
    std::vector<std::uint32_t> starts_{0};
    std::string pool_;
    qint64 rowsRead_ = 0;
    size_t bytesPerRow_ = 0;  // measured on the rows read at opening
    qint64 position_ = 0;
    qint64 recordCount_ = 0;
    QString readFailure_;  // the status of a failed read
    Failure readFailed_;
    std::function<void(const QString&, const Failure&)> onReadFailure_;

    bool adding_ = false;
    std::vector<QVariant> newRow_;
};

}  // namespace data
