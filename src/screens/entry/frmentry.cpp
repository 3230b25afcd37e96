/*
 * Puts the scores of one class, for one period and course, into a grid, takes edits in the score
 * column and writes the changed rows in a single transaction. LoadScores fixes the selection in
 * choice_, and Reload reads students and scores by it. Each grid row has a judgement in rows_, and
 * the running totals are the sum of those judgements, so both must change together. CellEdited
 * swaps one row's judgement for a new one. SaveScores compares the hidden key and loaded value of
 * each changed row with the table before writing, then reloads.
 */
#include "screens/entry/frmentry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QValidator>

#include "base/text.h"
#include "data/dialect.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/question.h"
#include "forms/units.h"
#include "reports/statistics.h"
#include "shared/recordrules.h"
#include "shared/rowkey.h"
#include "support/fills.h"
#include "support/required.h"
#include "support/scorerules.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmentry";
constexpr auto kCaption = "按班级录入成绩";
constexpr auto kPeriodLabel = "考试期号";
constexpr auto kClassLabel = "班级";
constexpr auto kCourseLabel = "课程";
constexpr auto kLoadCaption = "读  取";
constexpr auto kSaveCaption = "保  存";
constexpr auto kRevertCaption = "取消修改";
constexpr auto kNumberHeader = "学号";
constexpr auto kNameHeader = "姓名";
constexpr auto kScoreHeader = "分数";
constexpr auto kMarkHeader = "未保存";
constexpr auto kChangedMark = "*";

// The third place takes text, not a number: the average with one decimal, or kNoAverage when no
// row holds a number.
constexpr auto kCounts = "学生 %1 人, 已录入 %2 人, 平均分 %3";
constexpr auto kNoAverage = "-";
constexpr auto kFaultLine = "学号 %1 %2 的分数 \"%3\" 有误: %4";
constexpr auto kMendFirst = "学号 %1 的分数 \"%2\" 有误: %3。请改正后再保存, 本次没有保存任何分数!";
constexpr auto kNothingToSave = "没有需要保存的修改!";
constexpr auto kSaved = "成绩保存成功: 添加 %1 条, 修改 %2 条, 删除 %3 条!";
constexpr auto kNotSaved = "成绩没有保存, 本次没有写入任何分数!";
constexpr auto kUnsaved = "有 %1 个学生的分数修改尚未保存, 放弃这些修改吗?";
constexpr auto kDropChanges = "放弃修改";
constexpr auto kGoBack = "返回";
constexpr auto kChangedElsewhere =
    "以下学生的分数在读取之后已被其他用户修改或删除, 本次没有保存任何分数:\n%1\n"
    "重新读取本班的分数吗? 未保存的修改将会丢失。";
constexpr auto kReload = "重新读取";

// The periods in the order of their texts; the server's collation takes more texts as one
// than the file, so it groups by the file's rule as well.
constexpr data::EngineStatement kPeriods{
    "select DISTINCT score_Per from score_Form order by score_Per",
    "select score_Per from score_Form group by score_Per, lower(score_Per collate \"C\") "
    "order by score_Per, lower(score_Per collate \"C\")"};
constexpr auto kCoursesOfClass = "select * from class_Cour where class_NO=?";
constexpr auto kStudentsOfClass =
    "select student_NO, student_Name from student_Form where student_Cla=? order by student_NO";
// Run once to load and again inside the write, so that SaveScores compares like with like. A
// change here alters both sides of that comparison.
constexpr auto kScoresOfChoice =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Cou=?";

QString Trim(const QString& text) { return base::TrimBlanks(text); }

// Text equality in the tables folds ASCII letters only; the students and their scores are
// matched by the same rule.
using reports::Folded;

// A default Stored, with an empty key, stands for a student without a score row. That differs from
// a stored row whose value is empty, which still has its key.
struct Stored {
    QString key;
    QString value;
};

// The stored scores of a choice by the folded student number; a student holding two (rows
// written before the duplicate check) is matched with the first the table gives.
QHash<QString, Stored> StoredByStudent(data::RowSet* rows) {
    // A null row set gives an empty hash, so a caller that must tell a failed read from a class
    // without scores has to test the pointer first.
    QHash<QString, Stored> stored;
    for (; rows && !rows->AtEnd(); rows->MoveNext()) {
        const QString student = Folded(rows->Fields(QStringLiteral("score_Stu")).Trimmed());
        // Load and save both come through here, so for a student with two rows both settle on the
        // first one given, and the second is not shown or compared.
        if (stored.contains(student)) continue;
        stored.insert(student, {rows->Fields(QStringLiteral("score_NO")).Trimmed(),
                                rows->Fields(QStringLiteral("score_Val")).Trimmed()});
    }
    if (rows) rows->Close();
    return stored;
}

// The period box takes what the scores screen's period box takes.
class PeriodText : public QValidator {
  public:
    using QValidator::QValidator;
    // There is no Intermediate answer: the line edit refuses a keystroke at once if the text it
    // would give breaks the period's rule.
    State validate(QString& input, int&) const override {
        return shared::ShowsEveryCharacter(shared::kScorePeriod, input) &&
                       shared::OfCharacters(shared::kScorePeriod, input)
                   ? Acceptable
                   : Invalid;
    }
};

}  // namespace

// The controls must be built before the handlers are connected, since the connections use their
// pointers.
frmentry::frmentry(QWidget* parent) : support::Screen({kName, kCaption, 8655, 7260}, parent) {
    BuildControls();
    On(cboClass, &forms::ComboBox::clicked, [this] { PickClass(); });
    On(cboCourse, &forms::ComboBox::clicked, [this] { PickCourse(); });
    // Loading again would replace the rows, so unsaved marks are asked about first. The revert
    // button below goes straight to Reload, because dropping the changes is its purpose.
    On(cmdLoad, &forms::PushButton::clicked, [this] {
        if (MayDropUnsaved()) LoadScores();
    });
    On(cmdSave, &forms::PushButton::clicked, [this] { SaveScores(); });
    On(cmdRevert, &forms::PushButton::clicked, [this] { Reload(); });
    On(grdScores, &forms::FlexGrid::cellEdited, [this](int row, int) { CellEdited(row); });
    On(grdScores, &forms::FlexGrid::cellTyping,
       [this](int row, int, const QString& text) { CellTyping(row, text); });
}

frmentry::~frmentry() = default;

frmentry* frmentry::Open(QMdiArea* workspace) {
    return support::ShowOnce<frmentry>(workspace, 45, 435);
}

void frmentry::BuildControls() {
    forms::PlainLabel(this, QStringLiteral("lblPeriod"), Text(kPeriodLabel), 240, 165, 840, 255);
    cboPeriod = forms::Place<QComboBox>(this, QStringLiteral("cboPeriod"), 1080, 120, 1380, 300);
    cboPeriod->setEditable(true);
    // A period typed and confirmed with Enter is not added to the list; the list holds only what
    // FillPeriods read.
    cboPeriod->setInsertPolicy(QComboBox::NoInsert);
    cboPeriod->lineEdit()->setMaxLength(shared::kScorePeriod.length);
    cboPeriod->lineEdit()->setValidator(new PeriodText(cboPeriod));
    forms::PlainLabel(this, QStringLiteral("lblClass"), Text(kClassLabel), 2580, 165, 480, 255);
    cboClass =
        forms::Place<forms::ComboBox>(this, QStringLiteral("cboClass"), 3060, 120, 2040, 300);
    forms::PlainLabel(this, QStringLiteral("lblCourse"), Text(kCourseLabel), 5220, 165, 480, 255);
    cboCourse =
        forms::Place<forms::ComboBox>(this, QStringLiteral("cboCourse"), 5700, 120, 1380, 300);
    cmdLoad = forms::ActionButton(this, QStringLiteral("cmdLoad"), Text(kLoadCaption), 7320, 90,
                                  1095, 375);
    grdScores =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("grdScores"), 240, 600, 8175, 5280);
    lblStatus =
        forms::PlainLabel(this, QStringLiteral("lblStatus"), QString(), 240, 6000, 8175, 540);
    // The status can run to a second line when a fault is named, and a long fault text wraps
    // within the label.
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmdSave = forms::ActionButton(this, QStringLiteral("cmdSave"), Text(kSaveCaption), 5880, 6660,
                                  1095, 375);
    cmdRevert = forms::ActionButton(this, QStringLiteral("cmdRevert"), Text(kRevertCaption), 7140,
                                    6660, 1275, 375);
    forms::SetTabOrder({cboPeriod, cboClass, cboCourse, cmdLoad, grdScores, cmdSave, cmdRevert});
}

// The grid is set up first because ShowStatus reads its row count.
void frmentry::loadScreen() {
    SetUpGrid();
    FillPeriods();
    FillClasses();
    ShowStatus();
    cboPeriod->setFocus();
}

void frmentry::SetUpGrid() {
    grdScores->setFixedCols(0);
    // The entries follow the order of the Column enum. The first and last, without header or
    // width, are KeyCol and LoadedCol: the row's key and the score as loaded, kept out of sight
    // for the save. A column added here must be added to the enum at the same place.
    support::PrepareGrid(grdScores, {{nullptr, 0},
                                     {kNumberHeader, 2000},
                                     {kNameHeader, 2800},
                                     {kScoreHeader, 1600},
                                     {kMarkHeader, 900},
                                     {nullptr, 0}});
    grdScores->setEditableCol(ScoreCol);
}

void frmentry::FillPeriods() {
    // Clearing the box also clears its edit text, and filling an empty box selects the first item.
    // The typed text is therefore kept aside, the selection removed and the text put back last.
    const QString typed = cboPeriod->currentText();
    cboPeriod->clear();
    cboPeriod->addItems(support::PeriodsOf(ReadRows(data::ForEngine(kPeriods)).get()));
    cboPeriod->setCurrentIndex(-1);
    cboPeriod->setEditText(typed);
}

void frmentry::FillClasses() {
    cboClass->clear();
    // classNos_ runs parallel to the list, so a list index is also the index of the class number.
    // The two must be refilled together.
    classNos_ = support::AddClasses(cboClass, ReadRows(Text(support::kAllClasses)).get());
    classIndex_ = -1;
}

// A new class or course leaves the rows of the old one behind; typed and unsaved marks go
// only when the operator says so, otherwise the list goes back to its former pick.
bool frmentry::KeepPick(forms::ComboBox* list, int& former) {
    // Putting the list back can raise its clicked signal again. The flag turns that nested call
    // away, so it neither asks a second time nor clears the grid.
    if (restoringPick_) return false;
    if (!MayDropUnsaved()) {
        restoringPick_ = true;
        // With 2 as the former pick and 5 as the new one, a refusal sets the list back to 2 and
        // leaves former at 2. Only an accepted pick moves former.
        list->setListIndex(former);
        restoringPick_ = false;
        return false;
    }
    former = list->listIndex();
    return true;
}

void frmentry::PickClass() {
    if (!KeepPick(cboClass, classIndex_)) return;
    // With the choice emptied, Reload returns at once, so the revert button cannot bring back the
    // rows of the class just left.
    choice_ = {};
    ClearGrid();
    cboCourse->clear();
    // The course list belongs to the class. Its remembered pick is reset with it, or a later
    // refusal would restore an index from the former list.
    courseIndex_ = -1;
    // Without a class the course list stays empty; the check also keeps a negative index away from
    // classNos_.
    if (classIndex_ < 0) return;
    std::unique_ptr<data::RowSet> courses =
        ReadRows(Text(kCoursesOfClass), {classNos_.at(classIndex_)});
    support::FillList(cboCourse, courses.get(), QStringLiteral("course_Name"), true);
}

void frmentry::PickCourse() {
    if (!KeepPick(cboCourse, courseIndex_)) return;
    // The new course's scores are not read here. The grid stays empty until the load button fixes
    // a new choice.
    choice_ = {};
    ClearGrid();
}

// Only asks; nothing is dropped here. The caller clears the grid or closes the window, and
// unsaved_ keeps its count until ClearGrid resets it.
bool frmentry::MayDropUnsaved() {
    if (unsaved_ == 0) return true;
    return forms::Ask(this, {QStringLiteral("dlgUnsaved"), Text(support::kHintTitle),
                             Text(kUnsaved).arg(unsaved_), Text(kDropChanges), Text(kGoBack)});
}

void frmentry::closeEvent(QCloseEvent* event) {
    if (!MayDropUnsaved()) {
        event->ignore();
        return;
    }
    support::Screen::closeEvent(event);
}

void frmentry::ClearGrid() {
    // Goes first, so that edit signals raised while the rows are removed are ignored by CellEdited
    // and CellTyping.
    loaded_ = false;
    grdScores->setRows(1);
    // One entry is left for the header, so rows_ keeps the same length as the grid and a grid row
    // can index it directly.
    rows_.assign(1, {});
    unsaved_ = entered_ = numeric_ = faults_ = 0;
    sum_ = 0;
    ShowStatus();
}

// ---- Loading -------------------------------------------------------------------------------

void frmentry::LoadScores() {
    const QString period = cboPeriod->currentText();
    if (!shared::Entered(shared::kScorePeriod, period)) {
        support::Hint(shared::kScorePeriod.missing);
        cboPeriod->setFocus();
        return;
    }
    if (!support::Picked(cboClass, shared::kScoreClass.missing)) return;
    // The course is checked and taken by its text, the class by its list index, because scores
    // hold the course name but the class number.
    if (!shared::Entered(shared::kScoreCourse, cboCourse->text())) {
        support::Hint(shared::kScoreCourse.missing);
        cboCourse->setFocus();
        return;
    }
    // From here on reading and saving use this copy. Typing another period afterwards does not
    // redirect the rows already in the grid.
    choice_ = {Trim(period), classNos_.at(cboClass->listIndex()), Trim(cboCourse->text())};
    Reload();
}

// Serves the load button, the revert button and the end of a save. It does not ask about unsaved
// marks; callers that need the question put it first.
void frmentry::Reload() {
    if (choice_.classNo.isEmpty()) return;
    ClearGrid();
    std::unique_ptr<data::RowSet> students = ReadRows(Text(kStudentsOfClass), {choice_.classNo});
    // After a failed read the grid stays empty and loaded_ false, so nothing can be saved. choice_
    // is kept, and the revert button can try the read again.
    if (!students) return;
    std::unique_ptr<data::RowSet> scores =
        ReadRows(Text(kScoresOfChoice), {choice_.period, choice_.classNo, choice_.course});
    if (!scores) return;
    const QHash<QString, Stored> stored = StoredByStudent(scores.get());

    grdScores->beginFill();
    for (; !students->AtEnd(); students->MoveNext()) {
        const QString number = students->Fields(0).Trimmed();
        // A student without a score gets a default Stored: the empty key later tells SaveScores to
        // append rather than modify.
        const Stored found = stored.value(Folded(number));
        // The stored value goes in twice, into ScoreCol for editing and into LoadedCol as the
        // fixed side of the comparison. A stored 85 gives 85 in both, so the row starts unchanged.
        grdScores->addRow({found.key, number, students->Fields(1).Trimmed(), found.value, QString(),
                           found.value});
    }
    grdScores->endFill();
    students->Close();
    // Set only after both reads and the fill, so signals raised during the fill find the handlers
    // closed.
    loaded_ = true;

    rows_.assign(grdScores->rows(), {});
    // Stored values are judged like typed ones, so a stored score that breaks the rules counts as
    // a fault from the start. The totals begin at zero from ClearGrid, and each row is added once.
    for (int row = 1; row < grdScores->rows(); ++row) {
        rows_[row] = Judge(row, grdScores->textMatrix(row, ScoreCol));
        Account(row, rows_[row], +1);
    }
    ShowStatus();
    if (grdScores->rows() > 1) {
        grdScores->setEditRow(1);
        grdScores->setFocus();
    }
}

// ---- Typing --------------------------------------------------------------------------------

frmentry::RowState frmentry::Judge(int row, const QString& text) const {
    // Reads the grid but changes nothing, so ShowStatus can use it on half-typed text as well.
    RowState state;
    const QString score = Trim(text);
    state.entered = !score.isEmpty();
    // Compared after trimming: with 85 loaded, typing 85 with a blank behind it is no change, and
    // typing 90 and then 85 again ends as unchanged.
    state.changed = score != grdScores->textMatrix(row, LoadedCol);
    state.fault = support::ScoreFault(text);
    // An empty or faulty text leaves numeric false and value 0. A faulty text therefore counts as
    // entered but stays out of the average.
    if (state.entered && !state.fault) state.value = score.toDouble(&state.numeric);
    return state;
}

// Adds a row's judgement with +1 and takes it out with -1. With a sum of 150, changing 70 to 80
// gives 80 and then 160, while the entered count goes down and up by one.
void frmentry::Account(int row, const RowState& state, int sign) {
    (void)row;
    unsaved_ += sign * int(state.changed);
    faults_ += sign * int(state.fault != nullptr);
    entered_ += sign * int(state.entered);
    numeric_ += sign * int(state.numeric);
    if (state.numeric) sum_ += sign * state.value;
}

void frmentry::CellEdited(int row) {
    if (!loaded_ || row < 1 || row >= int(rows_.size())) return;
    // The old judgement must leave the totals before it is overwritten, or its share could no
    // longer be taken out.
    Account(row, rows_[row], -1);
    rows_[row] = Judge(row, grdScores->textMatrix(row, ScoreCol));
    Account(row, rows_[row], +1);
    grdScores->setTextMatrix(row, MarkCol, rows_[row].changed ? Text(kChangedMark) : QString());
    grdScores->setCellMarked(row, ScoreCol, rows_[row].fault != nullptr);
    ShowStatus();
}

void frmentry::CellTyping(int row, const QString& text) {
    if (!loaded_ || row < 1 || row >= int(rows_.size())) return;
    // Neither rows_ nor the totals are touched while typing, so an edit that is given up leaves
    // nothing to undo.
    ShowStatus(row, text);
}

// The counts and the average of what stands in the grid, with the cell being typed counted
// as it reads now; then the first value that will not be taken, named.
void frmentry::ShowStatus(int typingRow, const QString& typed) {
    int students = grdScores->rows() - 1;
    int entered = entered_;
    int numeric = numeric_;
    double sum = sum_;
    int typingFaultRow = 0;
    const char* typingFault = nullptr;
    // Works on local copies, replacing the row's settled share with its share as typed. With two
    // scores summing to 150 the average is 75.0; typing 90 into an empty row makes it 240 over 3,
    // shown as 80.0.
    if (typingRow > 0) {
        const RowState& before = rows_[typingRow];
        const RowState now = Judge(typingRow, typed);
        entered += int(now.entered) - int(before.entered);
        numeric += int(now.numeric) - int(before.numeric);
        sum += (now.numeric ? now.value : 0) - (before.numeric ? before.value : 0);
        typingFault = now.fault;
        if (typingFault) typingFaultRow = typingRow;
    }
    if (!loaded_) students = 0;
    QString line = Text(kCounts).arg(students).arg(entered).arg(
        numeric > 0 ? QString::number(sum / numeric, 'f', 1) : Text(kNoAverage));

    int faultRow = typingFaultRow;
    const char* fault = typingFault;
    QString faultText = typed;
    if (!fault && faults_ > 0) {
        for (int row = 1; row < int(rows_.size()); ++row) {
            // The row being typed is skipped because its entry in rows_ is out of date; its
            // current fault, if there is one, was already taken above.
            if (rows_[row].fault && row != typingRow) {
                faultRow = row;
                fault = rows_[row].fault;
                faultText = grdScores->textMatrix(row, ScoreCol);
                break;
            }
        }
    }
    if (fault) {
        // All four texts go into one arg call, so a percent sign and digit typed into a score are
        // not taken for a place to fill.
        line += u'\n' + Text(kFaultLine)
                            .arg(grdScores->textMatrix(faultRow, NumberCol),
                                 grdScores->textMatrix(faultRow, NameCol), faultText, Text(fault));
    }
    lblStatus->setText(line);
}

// ---- Saving --------------------------------------------------------------------------------

void frmentry::SaveScores() {
    if (!loaded_) return;
    // A faulty row stops the save even when it is unchanged. The first one is named and opened for
    // editing, and the table has not been touched yet.
    for (int row = 1; row < int(rows_.size()); ++row) {
        if (!rows_[row].fault) continue;
        forms::MsgBox(Text(kMendFirst)
                          .arg(grdScores->textMatrix(row, NumberCol),
                               grdScores->textMatrix(row, ScoreCol), Text(rows_[row].fault)),
                      Text(support::kHintTitle));
        grdScores->setEditRow(row);
        grdScores->setFocus();
        return;
    }
    if (unsaved_ == 0) {
        support::Hint(kNothingToSave);
        return;
    }

    enum class Outcome { Saved, Changed, Failed };
    int added = 0;
    int modified = 0;
    int deleted = 0;
    QStringList changedElsewhere;
    // One run of the write; the check of what was loaded and every write are one step for
    // every other writer.
    const auto save = [&]() -> Outcome {
        // Read inside the transaction, not before it, so what is compared here still holds when
        // the writes follow.
        std::unique_ptr<data::RowSet> now =
            ReadRows(Text(kScoresOfChoice), {choice_.period, choice_.classNo, choice_.course});
        if (!now) return Outcome::Failed;
        const QHash<QString, Stored> stored = StoredByStudent(now.get());
        for (int row = 1; row < int(rows_.size()); ++row) {
            // Only changed rows are compared. A score altered by another user in a row left alone
            // here does not stop the save.
            if (!rows_[row].changed) continue;
            const QString key = grdScores->textMatrix(row, KeyCol);
            const QString student = grdScores->textMatrix(row, NumberCol);
            const auto found = stored.constFind(Folded(student));
            // A row loaded without a score must still have none; any other must have the same key
            // and value. The key alone is not enough, since a modify keeps it: a loaded 70 that
            // has become 75 shows only in the value.
            const bool same = key.isEmpty()
                                  ? found == stored.constEnd()
                                  : found != stored.constEnd() && found->key == key &&
                                        found->value == grdScores->textMatrix(row, LoadedCol);
            // Gathers every conflict before giving up, so that one message can name all the
            // students concerned.
            if (!same) changedElsewhere << student + u' ' + grdScores->textMatrix(row, NameCol);
        }
        // Nothing has been written: ending the write without a commit rolls back the read alone.
        if (!changedElsewhere.isEmpty()) return Outcome::Changed;

        {
            // The appends share one opening of the table; it ends before the commit.
            Appender scores(*this, Text(support::kScoreTable));
            for (int row = 1; row < int(rows_.size()); ++row) {
                if (!rows_[row].changed) continue;
                const QString key = grdScores->textMatrix(row, KeyCol);
                // Trimmed as in Judge, so the stored text is the one that was compared with the
                // loaded value.
                const QString score = Trim(grdScores->textMatrix(row, ScoreCol));
                // The key must stay at index 0, where a new score has its empty key replaced by
                // the drawn one.
                QVariantList written = {key,
                                        choice_.period,
                                        choice_.classNo,
                                        grdScores->textMatrix(row, NumberCol),
                                        choice_.course,
                                        score};
                if (key.isEmpty()) {
                    // A new score gets a key as the scores screen draws it, drawn again when
                    // taken.
                    const std::optional<QString> free =
                        FreeKey(Text(support::kScoreByKey), shared::NewRowKey());
                    // Rows written earlier in this loop need no undoing by hand: a failed outcome
                    // makes the write end without a commit.
                    if (!free) return Outcome::Failed;
                    written[0] = *free;
                    if (!scores.Append(written)) return Outcome::Failed;
                    ++added;
                } else if (score.isEmpty()) {
                    // Emptying a stored score removes its row instead of storing an empty value. A
                    // row without a key cannot come here, since for it an empty score is no
                    // change.
                    if (!RunAction(Text(support::kDeleteScoreByKey), {key})) return Outcome::Failed;
                    ++deleted;
                } else {
                    // A modify keeps the row's key: the delete, then the append.
                    if (!RunAction(Text(support::kDeleteScoreByKey), {key}) ||
                        !scores.Append(written))
                        return Outcome::Failed;
                    ++modified;
                }
            }
        }
        return Outcome::Saved;
    };
    Outcome outcome = Outcome::Failed;
    const bool saved = Write([&] {
        // Reset at the start of each run, so a repeated run does not count rows twice or list
        // students from the run before.
        added = modified = deleted = 0;
        changedElsewhere.clear();
        outcome = save();
        return outcome == Outcome::Saved;
    });
    // If the rows were written but Write still reports failure, Saved must not stand and becomes
    // Failed. Changed is kept, because it needs its own message.
    if (!saved) outcome = outcome == Outcome::Changed ? Outcome::Changed : Outcome::Failed;

    // Told once the transaction has ended, so that no box stands open while the lock is held.
    switch (outcome) {
        case Outcome::Saved:
            forms::MsgBox(Text(kSaved).arg(added).arg(modified).arg(deleted),
                          Text(support::kHintTitle));
            // Gives new scores their keys and makes the saved values the loaded ones. Without it a
            // second save would treat the appended rows as new again.
            Reload();
            break;
        case Outcome::Changed:
            // Going back keeps the typed marks and the old loaded values, so another save finds
            // the same conflict until the rows are read again.
            if (forms::Ask(this, {QStringLiteral("dlgChanged"), Text(support::kWarningTitle),
                                  Text(kChangedElsewhere).arg(changedElsewhere.join(u'\n')),
                                  Text(kReload), Text(kGoBack)}))
                Reload();
            break;
        case Outcome::Failed:
            // The grid is left as it stands, so the changes are still there for another try.
            support::Warn(kNotSaved);
            break;
    }
}

QStringList frmentry::BoundStatements() {
    QStringList statements;
    // The period and class list queries are left out because they run without bound values.
    for (const char* statement : {kCoursesOfClass, kStudentsOfClass, kScoresOfChoice,
                                  support::kScoreByKey, support::kDeleteScoreByKey})
        statements << Text(statement);
    return statements;
}

}  // namespace screens
