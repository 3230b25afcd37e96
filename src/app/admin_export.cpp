// quillon-admin export: one of the eight tables to a CSV or Excel file, through the same
// writers as the grids' exports.

#include "admin_export.h"

#include <QFileInfo>
#include <QStringList>
#include <iostream>
#include <memory>

#include "data/connection.h"
#include "data/database.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "exchange/csvwriter.h"
#include "exchange/excelwriter.h"
#include "terminal.h"

namespace {

using admin::Fail;

// Every row of a row set, its column names as the captions.
class RowSetSource : public exchange::TableSource {
  public:
    explicit RowSetSource(data::RowSet& rows) : rows_(rows) {}

    QStringList Captions() const override {
        QStringList captions;
        for (int c = 0; c < rows_.FieldCount(); ++c) captions << rows_.Fields(c).Name();
        return captions;
    }
    // The scores, which a spreadsheet sums; every other column is text, keys above all.
    std::vector<bool> NumberColumns() const override {
        std::vector<bool> numbers;
        for (int c = 0; c < rows_.FieldCount(); ++c)
            numbers.push_back(rows_.Fields(c).Name().compare(QLatin1String("score_Val"),
                                                             Qt::CaseInsensitive) == 0);
        return numbers;
    }
    qint64 RowCount() const override { return rows_.RecordCount(); }
    bool NextRow(std::vector<std::string_view>& cells) override {
        if (started_) rows_.MoveNext();
        started_ = true;
        if (rows_.AtEnd()) return false;
        cells.clear();
        for (int c = 0; c < rows_.FieldCount(); ++c) cells.push_back(rows_.Fields(c).Utf8());
        return true;
    }

  private:
    data::RowSet& rows_;
    bool started_ = false;
};

}  // namespace

int RunExportCommand(const admin::CommandLine& line) {
    const QString table = line.Value("--table");
    const QString format = line.Value("--format");
    const QString file = line.Value("--to");
    // The statement names the table only once it is known to be one of the eight.
    QStringList tables;
    for (const data::TableShape& shape : data::Tables()) tables << QLatin1String(shape.name);
    if (!tables.contains(table))
        return Fail(
            QStringLiteral("--table 要给出其中一个表：%1").arg(tables.join(QLatin1String(", "))));
    if (file.isEmpty()) return Fail(QStringLiteral("要给出 --to FILE"));
    // A desk on a server has no file: it exports what the server holds.
    const data::Database& records = data::CurrentDatabase();
    if (records.HasFile() && !QFileInfo::exists(records.File()))
        return Fail(QStringLiteral("没有数据库文件 %1").arg(records.File()));

    QString status;
    std::unique_ptr<data::RowSet> rows =
        data::RunQuery(QStringLiteral("select * from %1").arg(table), {}, status);
    if (!rows) return Fail(status);
    // Read every row before the file is touched: a table that breaks off while being read is
    // not exported at all.
    rows->TextBytes();
    if (rows->ReadFailed()) return Fail(QStringLiteral("数据表 %1 的记录无法读出").arg(table));
    RowSetSource source(*rows);
    QString error;
    const exchange::Outcome outcome = format == QLatin1String("csv")
                                          ? exchange::WriteCsv(file, source, {}, error)
                                          : exchange::WriteXlsx(file, table, source, {}, error);
    if (outcome != exchange::Outcome::Written) return Fail(error);
    std::cout << "已导出 " << table.toStdString() << " 的 " << rows->RecordCount() << " 行到 "
              << file.toStdString() << "\n";
    return 0;
}
