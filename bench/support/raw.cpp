/*
 * Runs SQL straight through the SQLite C API for the benchmarks, and reports their failures. Reads
 * and writes go through KeptFor, which finds or opens the file's connection, then Bound, which
 * finds or prepares the statement, then StepAll, which runs it and leaves it ready for reuse. Only
 * the first use of a file or an SQL text therefore pays for opening or preparing. HistoryMark uses
 * the same path to count the history rows added during its lifetime and to delete them at its end.
 */
#include "support/raw.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "support/report.h"

namespace bench {

namespace {

// One open connection per file with its statements prepared by their text, for the whole run.
class Kept {
  public:
    explicit Kept(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), sqlite3_errmsg(db_));
            std::exit(2);
        }
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~Kept() {
        // Statements go first, since sqlite3_close_v2 keeps a connection alive while any of its
        // statements remain.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

    sqlite3* db() const { return db_; }

    // The statement prepared once, its values bound; null when it does not prepare.
    sqlite3_stmt* Bound(const char* sql, const QStringList& values) {
        // A reference into the map, so preparing fills the cached entry directly. After a failed
        // prepare it stays null and the next call tries again.
        sqlite3_stmt*& stmt = statements_[sql];
        if (!stmt && sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
            return nullptr;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray text = values.at(i).toUtf8();
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, because text
            // dies at the end of each pass.
            sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return stmt;
    }

  private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

Kept& KeptFor(const QString& file) {
    static std::map<QString, std::unique_ptr<Kept>> kept;
    auto& entry = kept[file];
    if (!entry) entry = std::make_unique<Kept>(file);
    return *entry;
}

// Steps `stmt` to its end, handing each row to `row`, and resets it: the number of rows, or
// -1 when a step failed.
template <class Row>
long long StepAll(sqlite3_stmt* stmt, Row&& row) {
    if (!stmt) return -1;
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        row(stmt);
        ++rows;
    }
    // Reset ends the statement's hold on the database but keeps its bindings, so these are cleared
    // apart; otherwise a later call with fewer values would reuse old ones.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? rows : -1;
}

std::string& LastFailure() {
    static std::string why;
    return why;
}

}  // namespace

void Fail(benchmark::State& state, const QString& why) {
    // The text lives in a static string, so the pointer passed below outlasts this call; the next
    // failure overwrites it.
    LastFailure() = why.toStdString();
    NoteFailure(LastFailure());
    state.SkipWithError(LastFailure().c_str());
}

bool Check(benchmark::State& state, bool holds, const QString& why) {
    if (!holds) Fail(state, why);
    return holds;
}

bool ReadEnough(benchmark::State& state, long long read, long long least) {
    return Check(
        state, read >= least,
        QStringLiteral("read %1 rows where at least %2 were expected").arg(read).arg(least));
}

long long RawRead(const QString& file, const char* sql, const QStringList& values) {
    size_t bytes = 0;
    const long long rows = StepAll(KeptFor(file).Bound(sql, values), [&](sqlite3_stmt* stmt) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // The text is fetched before its length, so that the length is that of the UTF-8 form.
            // NULL adds nothing.
            if (sqlite3_column_text(stmt, c))
                bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
        }
    });
    benchmark::DoNotOptimize(bytes);
    return rows;
}

long long RawReadIntoCells(const QString& file, const char* sql, forms::CellStore& cells,
                           const QStringList& values) {
    sqlite3_stmt* stmt = KeptFor(file).Bound(sql, values);
    if (!stmt) return -1;
    const int columns = sqlite3_column_count(stmt);
    cells.resize(cells.rows(), columns);
    std::vector<std::string_view> row(static_cast<size_t>(columns));
    return StepAll(stmt, [&](sqlite3_stmt* s) {
        for (int c = 0; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            // The views point into SQLite's memory and hold only until the next step, so the row
            // is appended before stepping on. NULL gives a view with a null data pointer, empty
            // text one without.
            row[static_cast<size_t>(c)] =
                text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(s, c)))
                     : std::string_view();
        }
        cells.appendRow(row);
    });
}

bool RawWrite(const QString& file, const char* sql, const QStringList& values) {
    // A write normally yields no rows, so 0 is success and only -1 is failure.
    return StepAll(KeptFor(file).Bound(sql, values), [](sqlite3_stmt*) {}) >= 0;
}

sqlite3* KeptConnection(const QString& file) { return KeptFor(file).db(); }

bool CopyDatabase(const QString& file, const QString& target) {
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed.
        sqlite3_close_v2(copy);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", KeptFor(file).db(), "main");
    const bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    // Tests backup rather than copied, so that a failed copy is also finished and releases both
    // connections before the close.
    const bool finished = backup && sqlite3_backup_finish(backup) == SQLITE_OK;
    return sqlite3_close_v2(copy) == SQLITE_OK && copied && finished;
}

// Remembers the highest number present, or 0 for an empty table. With 40 as the mark, rows 41 and
// up count as new, which relies on later rows getting higher numbers.
HistoryMark::HistoryMark(const QString& file) : file_(file) {
    sqlite3_stmt* stmt =
        KeptFor(file).Bound("select coalesce(max(history_No), 0) from history_Form", {});
    StepAll(stmt, [&](sqlite3_stmt* s) { newest_ = sqlite3_column_int64(s, 0); });
}

HistoryMark::~HistoryMark() {
    RawWrite(file_, "delete from history_Form where history_No > ?", {QString::number(newest_)});
}

long long HistoryMark::ChangesSince(const QString& keyPrefix) const {
    long long changes = -1;
    // The prefix is bound twice, for its length and for the comparison: "ab" matches keys whose
    // first two characters are "ab". Unlike with LIKE, % and _ have no special meaning. The result
    // stays -1 if the query fails.
    StepAll(KeptFor(file_).Bound("select count(*) from history_Form where history_No > ? and "
                                 "substr(history_Key, 1, length(?)) = ?",
                                 {QString::number(newest_), keyPrefix, keyPrefix}),
            [&](sqlite3_stmt* s) { changes = sqlite3_column_int64(s, 0); });
    return changes;
}

}  // namespace bench
