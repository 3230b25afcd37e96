#include "support/screen.h"

#include "data/failure.h"
#include "data/runquery.h"
#include "forms/messagebox.h"
#include "forms/palette.h"
#include "forms/units.h"
#include "shared/access.h"
#include "shared/rowkey.h"

namespace screens::support {

namespace {

QString SelectAll(const QString& table) { return QStringLiteral("select * from ") + table; }

}  // namespace

Screen::Screen(QWidget* parent, FailureWarnings warnings)
    : forms::Form(parent), warnings_(warnings) {}

Screen::Screen(const ScreenWindow& window, QWidget* parent, FailureWarnings warnings)
    : Screen(parent, warnings) {
    setObjectName(Text(window.name));
    setWindowTitle(Text(window.caption));
    setClientSize(window.widthTwips, window.heightTwips);
    setBackColor(forms::LayoutColor(forms::kLightGrey));
}

void Screen::load() {
    forms::FailureNotice::Action action(failures_);
    loadScreen();
}

void Screen::ReportFailure(const QString& status) {
    if (warnings_ == FailureWarnings::Shown) failures_.Report(status);
}

// A lookup runs on every keystroke: while the database cannot be reached (for the same
// reason, whatever the engine's words), typing is told once, not once per key, until a statement
// succeeds again (the main window's status bar says meanwhile that the answers are not real). A
// press of a button, and any other failure, and a failed write, is told every time.
void Screen::ReportReadFailure() {
    if (failures_.Typing() && data::IsUnreachable(status_) &&
        data::KindOf(status_) == data::KindOf(unansweredRead_))
        return;
    unansweredRead_ = status_;
    ReportFailure();
}

std::unique_ptr<data::RowSet> Screen::ReadRows(const QString& sql, const QStringList& values) {
    std::unique_ptr<data::RowSet> rows = data::RunQuery(sql, values, status_);
    if (!rows) {
        ReportReadFailure();
        return rows;
    }
    unansweredRead_.clear();
    // Long results are read when first used; a read that breaks off there is told as well.
    rows->OnReadFailure([this](const QString& status) {
        status_ = status;
        ReportFailure();
    });
    return rows;
}

void Screen::QueryIntoGrid(forms::FlexGrid* grid, const QString& sql, const QStringList& values,
                           GridFill fill) {
    std::unique_ptr<data::RowSet> counted = ReadRows(sql, values);
    fill.expectedRows = counted ? counted->RecordCount() : 0;
    counted.reset();
    std::unique_ptr<data::RowSet> rows = ReadRows(sql, values);
    FillGrid(grid, rows.get(), fill);
}

std::optional<bool> Screen::Exists(const QString& sql, const QStringList& values) {
    std::unique_ptr<data::RowSet> rows = ReadRows(sql, values);
    if (!rows) return std::nullopt;
    const bool found = !rows->AtEnd();
    rows->Close();
    return found;
}

bool Screen::Refused(const QString& table) {
    QString why;
    if (shared::MayWrite(table, why)) return false;
    status_ = why;
    ++refusals_;
    ReportFailure();
    return true;
}

bool Screen::RunAction(const QString& sql, const QStringList& values) {
    const QString table = shared::WrittenTable(sql);
    if (!table.isEmpty() && Refused(table)) return false;
    data::RunQuery(sql, values, status_);
    if (!data::IsFailure(status_)) {
        unansweredRead_.clear();
        return true;
    }
    ReportFailure();
    return false;
}

bool Screen::AppendRow(const QString& table, const QVariantList& row) {
    return Appender(*this, table).Append(row);
}

bool Screen::ReplaceRows(const QString& deleteSql, const QStringList& deleteValues,
                         const QString& table, const QVariantList& row) {
    if (Refused(table)) return false;
    WriteStep step(*this);
    if (RunAction(deleteSql, deleteValues)) AppendRow(table, row);
    return step.Commit();
}

ModifyOutcome Screen::ModifyRows(const QString& findSql, const QStringList& findValues,
                                 const LoadedRow& loaded, const QString& deleteSql,
                                 const QStringList& deleteValues, const QString& table,
                                 const QVariantList& row) {
    if (Refused(table)) return ModifyOutcome::Failed;
    WriteStep step(*this);
    std::unique_ptr<data::RowSet> found = ReadRows(findSql, findValues);
    if (!found) return ModifyOutcome::Failed;
    // Nothing was written: ending the step without Commit rolls back the check alone.
    if (found->AtEnd()) return found->ReadFailed() ? ModifyOutcome::Failed : ModifyOutcome::Gone;
    // Older data may hold several rows under one key; the window loaded one of them.
    bool held = false;
    for (; !held && !found->AtEnd(); found->MoveNext()) held = loaded.HeldBy(*found);
    const bool readFailed = found->ReadFailed();
    found->Close();
    if (readFailed) return ModifyOutcome::Failed;
    if (!held) return ModifyOutcome::Changed;
    if (RunAction(deleteSql, deleteValues)) AppendRow(table, row);
    return step.Commit() ? ModifyOutcome::Modified : ModifyOutcome::Failed;
}

AddOutcome Screen::AddUnlessTaken(const QString& checkSql, const QStringList& checkValues,
                                  const QString& table, const QVariantList& row) {
    if (Refused(table)) return AddOutcome::Failed;
    bool taken = false;
    {
        WriteStep step(*this);
        const std::optional<bool> found = Exists(checkSql, checkValues);
        taken = found.value_or(false);
        if (found && !taken) AppendRow(table, row);
        // A taken key ends the step without a write: rolling back is all there is to do.
        if (!found || (!taken && !step.Commit())) return AddOutcome::Failed;
    }
    return taken ? AddOutcome::Taken : AddOutcome::Added;
}

std::optional<QString> Screen::FreeKey(const QString& byKeySql, const QString& prepared) {
    QString key = prepared;
    for (;;) {
        const std::optional<bool> taken = Exists(byKeySql, {key});
        if (!taken) return std::nullopt;
        if (!*taken) return key;
        key = shared::NewRowKey();
    }
}

Screen::WriteStep::WriteStep(Screen& screen)
    : screen_(screen), transaction_(data::Transaction::Write), refusalsBefore_(screen.refusals_) {}

Screen::Appender::Appender(Screen& screen, QString table)
    : screen_(screen), table_(std::move(table)) {}

Screen::Appender::~Appender() {
    if (rows_) rows_->Close();
}

bool Screen::Appender::Append(const QVariantList& row) {
    if (screen_.Refused(table_)) return false;
    if (!rows_) rows_ = screen_.ReadRows(SelectAll(table_));
    if (!rows_) return false;
    rows_->AddNew();
    for (int col = 0; col < row.size(); ++col) rows_->Fields(col).SetValue(row.at(col));
    if (rows_->Update(screen_.status_)) return true;
    // Closed before the warning, so that no box stands open over a held table; a later
    // append opens it again.
    rows_->Close();
    rows_.reset();
    screen_.ReportFailure();
    return false;
}

bool Screen::WriteStep::Commit() {
    // A refused write was told already; what the step wrote before it is rolled back.
    if (screen_.refusals_ != refusalsBefore_) return false;
    if (transaction_.Commit(screen_.status_)) return true;
    screen_.ReportFailure();
    return false;
}

}  // namespace screens::support
