#include "support/raw.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>

namespace bench {

long long RawRead(const QString& file, const char* sql, const QStringList& values) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    long long rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_text(stmt, c))
                bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
        }
        ++rows;
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

long long RawReadIntoCells(const QString& file, const char* sql, forms::CellStore& cells,
                           const QStringList& values) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    const int columns = sqlite3_column_count(stmt);
    cells.resize(cells.rows(), columns);
    std::vector<std::string_view> row(static_cast<size_t>(columns));
    long long rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row[static_cast<size_t>(c)] =
                text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)))
                     : std::string_view();
        }
        cells.appendRow(row);
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

bool ReadEnough(benchmark::State& state, long long read, long long least) {
    if (read >= least) return true;
    state.SkipWithError(QStringLiteral("read %1 rows where at least %2 were expected")
                            .arg(read)
                            .arg(least)
                            .toUtf8()
                            .constData());
    return false;
}

}  // namespace bench
