// What an export writes: a table of texts, read row by row so that a million rows never
// stand in memory twice.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>
#include <vector>

namespace exchange {

// A table to be written: its column captions, then its rows, streamed. The grids, the admin
// tool and the import report all hand their rows to the same writers through this.
class TableSource {
  public:
    virtual ~TableSource() = default;

    virtual QStringList Captions() const = 0;
    // Column widths in twips, one per caption; 0 or missing leaves the writer's default.
    virtual std::vector<int> WidthsTwips() const { return {}; }
    // Per caption, whether the column holds numbers (scores): a workbook writes each of its
    // texts that reads as a plain number as a number cell, so that a spreadsheet sums and
    // sorts them. Missing: text, as every key, telephone and period stays.
    virtual std::vector<bool> NumberColumns() const { return {}; }
    // The number of rows to come, for a progress bar; -1 when it is not known.
    virtual qint64 RowCount() const { return -1; }
    // The UTF-8 texts of the next row, one per caption, valid until the next call; false after
    // the last row.
    virtual bool NextRow(std::vector<std::string_view>& cells) = 0;
};

// Rows from memory, for small tables and tests.
class ListSource : public TableSource {
  public:
    ListSource(QStringList captions, const QList<QStringList>& rows);

    QStringList Captions() const override { return captions_; }
    qint64 RowCount() const override { return static_cast<qint64>(rows_.size()); }
    bool NextRow(std::vector<std::string_view>& cells) override;

  private:
    QStringList captions_;
    std::vector<std::vector<QByteArray>> rows_;
    std::size_t next_ = 0;
};

// How a write ended. A cancelled or failed write leaves no file, and never a partial one.
enum class Outcome { Written, Cancelled, Failed };

// Told the number of rows written so far, every few thousand rows and at the end; answering
// false cancels the write.
using Progress = std::function<bool(qint64 rowsWritten)>;

// How often a writer reports its progress, in rows.
inline constexpr qint64 kProgressStep = 4096;

}  // namespace exchange
