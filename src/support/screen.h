// The base of every management screen: how it tells the operator of a failed statement, and
// the few ways in which a screen reads and writes its tables.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/text.h"
#include "data/rowset.h"
#include "data/transaction.h"
#include "forms/failures.h"
#include "forms/form.h"
#include "forms/messagebox.h"
#include "forms/textbox.h"
#include "support/fills.h"
#include "support/loaded.h"

namespace screens {
// Every screen keeps its captions, messages and statements as UTF-8 constants at the top of its
// file and spells their QString as Text(kCaption).
using base::Text;
}  // namespace screens

namespace screens::support {

// The caption texts of the hint and warning boxes, the same on every screen.
using forms::kHintTitle;
using forms::kWarningTitle;

// What became of an add that first checks that its key is free.
enum class AddOutcome {
    Added,   // the row was written
    Taken,   // a row with the key stands already; nothing was written
    Failed,  // a statement failed, and the operator has been told
};

// What became of a modify of rows that were read from the table.
enum class ModifyOutcome {
    Modified,  // the old rows were replaced by the new one
    Gone,      // another desk deleted them after they were read; nothing was written
    Changed,   // another desk changed them after they were loaded; nothing was written
    Failed,    // a statement failed, and the operator has been told
};

// What the operator is told when the rows of a modify are gone.
inline constexpr auto kModifiedRowGone = "此记录已被其他用户删除，未能修改!";
// What the operator is told when another desk saved a change of the row after this window
// loaded it; the window shows the row as it now stands before the box appears.
inline constexpr auto kModifiedRowChanged =
    "此记录已被其他用户修改，本次修改未保存!窗口中已显示它现在的内容，请核对后再修改!";

// Whether a screen tells the operator of a failed statement. A screen that looks up on every
// keystroke never interrupts the typing: a failed read shows as one that found nothing.
enum class FailureWarnings { Shown, Silent };

// How a screen's window stands before its controls are built: its object name, its caption
// and its client size in twips, on the light grey that every screen is painted in.
struct ScreenWindow {
    const char* name;
    const char* caption;
    int widthTwips;
    int heightTwips;
};

class Screen : public forms::Form {
    Q_OBJECT
  public:
    explicit Screen(QWidget* parent = nullptr, FailureWarnings warnings = FailureWarnings::Shown);
    Screen(const ScreenWindow& window, QWidget* parent,
           FailureWarnings warnings = FailureWarnings::Shown);

  protected:
    // The screen's loading, run once inside one operator action (see On).
    virtual void loadScreen() {}

    // Connects a control's signal to a handler that runs as one operator action: whatever
    // the handler sets from code raises further handlers, and all of them together show at
    // most one failure warning.
    template <class Sender, class Signal, class Handler>
    void On(Sender* sender, Signal signal, Handler handler) {
        bool typing = false;
        if constexpr (std::is_same_v<Signal, decltype(&forms::TextBox::changed)>)
            typing = signal == &forms::TextBox::changed;
        connect(sender, signal, this, [this, handler, typing](auto&&... args) {
            forms::FailureNotice::Action action(failures_, typing);
            Invoke(handler, std::forward<decltype(args)>(args)...);
        });
    }

    // As with Qt's own connections, a handler may ignore what the signal carries. (A function
    // of its own: clang before 16 checks both branches when the test stands inside On's
    // generic lambda.)
    template <class Handler, class... Args>
    static void Invoke(const Handler& handler, Args&&... args) {
        if constexpr (std::is_invocable_v<const Handler&, Args...>) {
            handler(std::forward<Args>(args)...);
        } else {
            handler();
        }
    }

    // Shows the warning of a failed statement ("警告", the status text), once per action.
    void ReportFailure(const QString& status);
    void ReportFailure() { ReportFailure(status_); }

    // ---- Statements. Every failure is reported as above; no success is ever claimed.

    // The rows of a reading statement, or null when it failed.
    std::unique_ptr<data::RowSet> ReadRows(const QString& sql, const QStringList& values = {});
    // A query into the grid with the busy panel of `fill`: the statement runs twice, the
    // first pass counting for the bar (the engine counts without reading the rows), the
    // second filling the grid.
    void QueryIntoGrid(forms::FlexGrid* grid, const QString& sql, const QStringList& values,
                       GridFill fill);
    // Whether the statement finds a row; nothing when it could not be asked.
    std::optional<bool> Exists(const QString& sql, const QStringList& values = {});
    // An action statement (delete, update); false when it failed.
    bool RunAction(const QString& sql, const QStringList& values = {});
    // Appends one row to `table`, its columns in table order; false when nothing was written.
    bool AppendRow(const QString& table, const QVariantList& row);
    // A modify: deletes the old rows and appends the new one, both or neither.
    bool ReplaceRows(const QString& deleteSql, const QStringList& deleteValues,
                     const QString& table, const QVariantList& row);
    // A modify of rows the operator loaded from the table. Once the write lock is held,
    // `findSql` must still find them, or nothing is written (Gone), so that a row another desk
    // deleted meanwhile does not come back; and one of the rows found must still hold what
    // the window loaded, or nothing is written (Changed), so that a change another desk saved
    // after the load is not overwritten by the values this window still shows. The caller
    // tells the operator of Gone (kModifiedRowGone) and of Changed (kModifiedRowChanged, after
    // showing the row as it now stands) once its own transaction has ended, so that no box
    // stands open while the lock is held.
    ModifyOutcome ModifyRows(const QString& findSql, const QStringList& findValues,
                             const LoadedRow& loaded, const QString& deleteSql,
                             const QStringList& deleteValues, const QString& table,
                             const QVariantList& row);
    // Appends the row unless `checkSql` finds one. The check and the append are one step for
    // every other writer: the write lock is taken before the check.
    AddOutcome AddUnlessTaken(const QString& checkSql, const QStringList& checkValues,
                              const QString& table, const QVariantList& row);
    // A row key that `byKeySql` does not find, starting from `prepared` and drawn again while
    // the key is taken; nothing when the table could not be asked. Call it inside the write
    // of the append that uses the key.
    std::optional<QString> FreeKey(const QString& byKeySql, const QString& prepared);

    // Runs `steps` as one write: a unit of work (data::RunUnitOfWork) that holds the write
    // lock from its first statement; true when what they wrote was kept, which is only when
    // they return true. On a server the steps may run more than once (another desk's
    // transaction collided with theirs), so they read and write and do nothing else: a failure
    // of their statements is told once the write has ended (the run that counts alone), and
    // what the window shows or tells of the outcome comes after it, from what the steps left
    // in their caller's variables (set afresh by each run). A write inside another joins it.
    bool Write(const std::function<bool()>& steps);
    // Appends many rows to one table inside a write.
    class Appender;

    // The text of the last statement's status, as RunQuery left it, and the failure it tells
    // of (its kind decides, never the text; no failure after a success).
    QString status_;
    data::Failure failure_;

  private:
    friend class CatalogueEditor;
    void load() final;
    void ReportReadFailure();
    // Whether the signed-in operator may not write `table`; a refusal is told as a failure
    // and counted, so that the write step around it keeps nothing.
    // With `row`, the same for adding it: a teacher adds rows of the account's classes only.
    bool Refused(const QString& table, const QVariantList* row = nullptr);

    forms::FailureNotice failures_;
    FailureWarnings warnings_;
    // The kind of the last read's failure when no statement has succeeded since.
    std::optional<data::FailureKind> unansweredRead_;
    // The writes refused to the operator so far.
    int refusals_ = 0;
    // The writes of the accounts or the roles so far, after which a write keeps nothing that
    // leaves no administrator.
    int administratorWrites_ = 0;
    // While a write runs: the failures of its run, told when it has ended.
    std::vector<QString>* heldFailures_ = nullptr;
};

// Opening a table to append reads its first rows (as every opened statement does), which
// costs more than the append itself: rows appended one after another in one write share
// one opening of the table, made for the first of them. Failures are reported as AppendRow
// reports them. Make it inside the write's steps, so that each run opens the table afresh,
// and let it end before they return.
class Screen::Appender {
  public:
    Appender(Screen& screen, QString table);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // Appends one row, its columns in table order; false when nothing was written.
    bool Append(const QVariantList& row);

  private:
    Screen& screen_;
    QString table_;
    std::unique_ptr<data::RowSet> rows_;
};

}  // namespace screens::support
