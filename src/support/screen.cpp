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
    if (heldFailures_) {
        heldFailures_->push_back(status);
        return;
    }
    if (warnings_ == FailureWarnings::Shown) failures_.Report(status);
}

// A lookup runs on every keystroke: while the database cannot be reached (for the same
// reason, whatever the engine's words), typing is told once, not once per key, until a statement
// succeeds again (the main window's status bar says meanwhile that the answers are not real). A
// press of a button, and any other failure, and a failed write, is told every time.
void Screen::ReportReadFailure() {
    if (failures_.Typing() && failure_.MakesUnreachable() && unansweredRead_ == failure_.Kind())
        return;
    unansweredRead_ = failure_.Kind();
    ReportFailure();
}

std::unique_ptr<data::RowSet> Screen::ReadRows(const QString& sql, const QStringList& values) {
    std::unique_ptr<data::RowSet> rows = data::RunQuery(sql, values, status_, failure_);
    if (!rows) {
        ReportReadFailure();
        return rows;
    }
    unansweredRead_.reset();
    // Long results are read when first used; a read that breaks off there is told as well.
    rows->OnReadFailure([this](const QString& status, const data::Failure& failure) {
        status_ = status;
        failure_ = failure;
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

bool Screen::Refused(const QString& table, const QVariantList* row) {
    QString why;
    if (row ? shared::MayAddRow(table, *row, why) : shared::MayWrite(table, why)) {
        if (shared::ConcernsAdministrators(table)) ++administratorWrites_;
        return false;
    }
    status_ = why;
    failure_ = data::Failure(why);
    ++refusals_;
    ReportFailure();
    return true;
}

bool Screen::RunAction(const QString& sql, const QStringList& values) {
    const QString table = shared::WrittenTable(sql);
    // A change of the accounts or the roles is a write of its own, which keeps an
    // administrator.
    if (!heldFailures_ && shared::ConcernsAdministrators(table))
        return Write([&] { return RunAction(sql, values); });
    if (!table.isEmpty() && Refused(table)) return false;
    data::RunQuery(sql, values, status_, failure_);
    if (!data::IsFailure(status_)) {
        unansweredRead_.reset();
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
    return Write([&] { return RunAction(deleteSql, deleteValues) && AppendRow(table, row); });
}

ModifyOutcome Screen::ModifyRows(const QString& findSql, const QStringList& findValues,
                                 const LoadedRow& loaded, const QString& deleteSql,
                                 const QStringList& deleteValues, const QString& table,
                                 const QVariantList& row) {
    if (Refused(table)) return ModifyOutcome::Failed;
    ModifyOutcome outcome = ModifyOutcome::Failed;
    const bool kept = Write([&] {
        outcome = ModifyOutcome::Failed;
        std::unique_ptr<data::RowSet> found = ReadRows(findSql, findValues);
        if (!found) return false;
        // Nothing was written: ending without a commit rolls back the check alone.
        if (found->AtEnd()) {
            if (!found->ReadFailed()) outcome = ModifyOutcome::Gone;
            return false;
        }
        // Older data may hold several rows under one key; the window loaded one of them.
        bool held = false;
        for (; !held && !found->AtEnd(); found->MoveNext()) held = loaded.HeldBy(*found);
        const bool readFailed = found->ReadFailed();
        found->Close();
        if (readFailed) return false;
        if (!held) {
            outcome = ModifyOutcome::Changed;
            return false;
        }
        return RunAction(deleteSql, deleteValues) && AppendRow(table, row);
    });
    return kept ? ModifyOutcome::Modified : outcome;
}

AddOutcome Screen::AddUnlessTaken(const QString& checkSql, const QStringList& checkValues,
                                  const QString& table, const QVariantList& row) {
    if (Refused(table)) return AddOutcome::Failed;
    bool taken = false;
    // A taken key ends the write without one: rolling back is all there is to do.
    const bool kept = Write([&] {
        const std::optional<bool> found = Exists(checkSql, checkValues);
        taken = found.value_or(false);
        return found && !taken && AppendRow(table, row);
    });
    return kept ? AddOutcome::Added : taken ? AddOutcome::Taken : AddOutcome::Failed;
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

bool Screen::Write(const std::function<bool()>& steps) {
    // A refused write was told already; what the run wrote before it is rolled back. One that
    // removed or demoted the last administrator keeps nothing either: nobody could then change
    // accounts or roles (asked after its statements, under its write lock). A write inside
    // another leaves that to the outer one, whose later steps may give another administrator.
    const bool outermost = !heldFailures_;
    const auto run = [&] {
        const int refusalsBefore = refusals_;
        const int administratorWritesBefore = administratorWrites_;
        if (!steps() || refusals_ != refusalsBefore) return false;
        if (!outermost || administratorWrites_ == administratorWritesBefore) return true;
        QString why;
        if (shared::AdministratorRemains(why)) return true;
        status_ = why;
        failure_ = data::Failure(why);
        ++refusals_;
        ReportFailure();
        return false;
    };
    if (heldFailures_) return data::RunUnitOfWork(run, status_, failure_, data::Transaction::Write);
    std::vector<QString> held;
    heldFailures_ = &held;
    const bool kept = data::RunUnitOfWork(
        [&] {
            // A run given up for a collision told nothing.
            held.clear();
            return run();
        },
        status_, failure_, data::Transaction::Write);
    heldFailures_ = nullptr;
    for (const QString& status : held) ReportFailure(status);
    if (!kept && data::IsFailure(status_)) ReportFailure();
    return kept;
}

Screen::Appender::Appender(Screen& screen, QString table)
    : screen_(screen), table_(std::move(table)) {}

Screen::Appender::~Appender() {
    if (rows_) rows_->Close();
}

bool Screen::Appender::Append(const QVariantList& row) {
    if (screen_.Refused(table_, &row)) return false;
    if (!rows_) rows_ = screen_.ReadRows(SelectAll(table_));
    if (!rows_) return false;
    rows_->AddNew();
    for (int col = 0; col < row.size(); ++col) rows_->Fields(col).SetValue(row.at(col));
    if (rows_->Update(screen_.status_, screen_.failure_)) return true;
    // Closed before the warning, so that no box stands open over a held table; a later
    // append opens it again.
    rows_->Close();
    rows_.reset();
    screen_.ReportFailure();
    return false;
}

}  // namespace screens::support
