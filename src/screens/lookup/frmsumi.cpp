/*
 * Shows a student's register entry, rewards and penalties, and scores while the number is being
 * typed. A change of Text1[0] runs LookUpStudent, which passes the trimmed number to three
 * separate reads; each fills or hides its own part of the window. Whether Picture1 is hidden
 * doubles as the record of whether a student was found, and printing and the context menu both
 * depend on it. The printed record is put together from the controls, not from a new read, so it
 * matches what is on screen.
 */
#include "screens/lookup/frmsumi.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include "base/text.h"
#include "forms/build.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/printing.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/recordrules.h"
#include "support/fills.h"
#include "support/links.h"

namespace screens {

namespace {

constexpr auto kCaption = "个人信息->查  询";
// The index is shared: caption i belongs to Label1[i], Text1[i] and column i of the register row.
// Moving an entry here without moving the column it names would put a value under the wrong
// caption.
const char* const kFieldLabels[] = {"学号", "姓名", "性别", "生日", "班号", "联系电话", "入学日期"};
// The leading blanks only position the title on screen; PersonalRecord trims them off before the
// title goes on paper.
constexpr auto kScoresTitle = "                     成  绩  表";
constexpr auto kPrizesTitle = "           奖  惩  表";

constexpr auto kPrintRecord = "打印个人记录...";
constexpr auto kRecordTitle = "学生个人记录";

// Columns are read by position from these statements, so the order of the table's columns is part
// of what this window relies on.
constexpr auto kStudentByNumber = "select * from student_Form where student_NO=?";
constexpr auto kPrizesOfStudent = "select * from prize_Stud where prize_Stu=?";
constexpr auto kScoresOfStudent = "select * from score_Form where score_Stu=?";

// The number box takes a student number; the register's boxes, which only show the entry,
// as many characters.
constexpr int kBoxLength = shared::kStudentNumber.length;
constexpr int kEntryColumns = 6;  // name, sex, birth date, class, telephone, enrolment date

// Where the register boxes stand in the panel, Text1(1) first: the telephone comes last
// although it is column 5 of the register.
constexpr int kPanelLefts[kEntryColumns] = {0, 1510, 3030, 4550, 7580, 6060};

}  // namespace

frmsumi::frmsumi(QWidget* parent)
    : support::Screen({"frmsumi", kCaption, 11070, 6330}, parent,
                      support::FailureWarnings::Silent) {
    // The controls must exist before the connections below, because Text1[0] is null until
    // BuildControls has run.
    BuildControls();
    On(Text1[0], &forms::TextBox::changed, [this] { LookUpStudent(); });
    // One key to the change history of the student shown.
    auto* history = new QShortcut(QKeySequence(Qt::Key_F6), this);
    // The key works only while the focus is in this window or one of its children, so other
    // windows open in the same program can use the same key.
    history->setContext(Qt::WidgetWithChildrenShortcut);
    connect(history, &QShortcut::activated, this,
            [this] { support::ShowStudentHistory(this, base::TrimBlanks(Text1[0]->text())); });
    auto* print = new QShortcut(QKeySequence::Print, this);
    print->setContext(Qt::WidgetWithChildrenShortcut);
    connect(print, &QShortcut::activated, this, &frmsumi::PrintPersonalRecord);
}

frmsumi::~frmsumi() = default;

void frmsumi::BuildControls() {
    const auto labelName = [](int i) { return QStringLiteral("Label1(%1)").arg(i); };
    const auto boxName = [](int i) { return QStringLiteral("Text1(%1)").arg(i); };
    Label1[0] =
        forms::Place<forms::Label>(this, labelName(0), 240, 240, 1215, 255, Text(kFieldLabels[0]));
    Text1[0] = forms::Place<forms::TextBox>(this, boxName(0), 240, 480, 1200, 300);

    Picture1 = forms::Place<forms::Panel>(this, QStringLiteral("Picture1"), 1720, 0, 9255, 855);
    Picture1->setBorder(false);
    Picture1->setBackColor(forms::LayoutColor(forms::kLightGrey));
    // Starts at 1 because index 0, the number box and its label, sits on the window itself and
    // stays usable when the panel is disabled.
    for (int i = 1; i <= kEntryColumns; ++i) {
        const int left = kPanelLefts[i - 1];
        Label1[i] = forms::Place<forms::Label>(Picture1, labelName(i), left, 240, 1215, 255,
                                               Text(kFieldLabels[i]));
        Text1[i] = forms::Place<forms::TextBox>(Picture1, boxName(i), left, 480, 1500, 300);
    }
    for (int i = 0; i <= kEntryColumns; ++i) {
        Label1[i]->setTransparent(true);
        Text1[i]->setMaxLength(kBoxLength);
        Text1[i]->setBackColor(forms::LayoutColor(forms::kHighlightText));
    }
    // The panel's boxes show the entry but take no input.
    Picture1->setEnabled(false);

    // The titles run opposite to the grid names: title 0 stands at 4440 above MSFlexGrid2
    // (scores), title 1 at 240 above MSFlexGrid1 (rewards).
    const char* titles[] = {kScoresTitle, kPrizesTitle};
    const int titleLefts[] = {4440, 240};
    const int titleWidths[] = {6375, 3885};
    for (int i = 0; i < 2; ++i) {
        Label2[i] = forms::TitleLabel(this, QStringLiteral("Label2(%1)").arg(i), Text(titles[i]),
                                      titleLefts[i], 960, titleWidths[i], 375);
    }

    MSFlexGrid1 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 240, 1320, 3885, 4800);
    MSFlexGrid2 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid2"), 4440, 1320, 6375, 4800);

    forms::SetTabOrder({MSFlexGrid1, MSFlexGrid2, Text1[0]});
}

// Starts the window in its "nothing found" state: both grids have their headings but are hidden
// with the panel until a number matches.
void frmsumi::loadScreen() {
    SetUpPrizeGrid();
    SetUpScoreGrid();
    Picture1->hide();
    MSFlexGrid1->hide();
    MSFlexGrid2->hide();
    Text1[0]->setFocus();
}

// An entry's place in the list is the column of the prize_Stud row it heads. The first two columns
// are kept at width 0, so they hold their place without being seen. This also runs again from
// ShowRows after a clear.
void frmsumi::SetUpPrizeGrid() {
    MSFlexGrid1->setFixedCols(0);
    support::PrepareGrid(MSFlexGrid1, {{nullptr, 0},
                                       {nullptr, 0},
                                       {shared::kPrizeDate.caption, 1700},
                                       {shared::kPrizeKind.caption, 1700}});
}

void frmsumi::SetUpScoreGrid() {
    MSFlexGrid2->setFixedCols(0);
    support::PrepareGrid(MSFlexGrid2, {{nullptr, 0},
                                       {shared::kScorePeriod.caption, 1550},
                                       {shared::kScoreClass.caption, 1550},
                                       {nullptr, 0},
                                       {shared::kScoreCourse.caption, 1550},
                                       {shared::kScoreValue.caption, 1550, true}});
}

// The three lookups are independent: a deleted student's scores and rewards still show. A
// lookup that fails shows as one that found nothing; this screen never interrupts typing
// with a message.
void frmsumi::LookUpStudent() {
    const QString number = base::TrimBlanks(Text1[0]->text());
    ShowRegisterEntry(number);
    ShowPrizes(number);
    ShowScores(number);
}

void frmsumi::ShowRegisterEntry(const QString& number) {
    // The number is bound as a value, not joined into the text, so whatever is typed cannot change
    // the statement.
    std::unique_ptr<data::RowSet> entry = ReadRows(Text(kStudentByNumber), {number});
    if (!entry || entry->AtEnd()) {
        Picture1->hide();
        // The boxes are emptied as well as hidden, so the previous student's values do not linger
        // behind the panel.
        for (int i = 1; i <= kEntryColumns; ++i) Text1[i]->setText(QString());
    } else {
        // The stored text as it stands: dates as the register keeps them, nothing trimmed.
        for (int i = 1; i <= kEntryColumns; ++i) Text1[i]->setText(entry->Fields(i).Text());
        Picture1->show();
    }
    // The pointer is null after a failed read, which took the first branch above.
    if (entry) entry->Close();
}

void frmsumi::ShowPrizes(const QString& number) {
    // This method owns the rows until it returns; ShowRows only borrows the pointer and must not
    // keep it.
    std::unique_ptr<data::RowSet> prizes = ReadRows(Text(kPrizesOfStudent), {number});
    ShowRows(MSFlexGrid1, prizes.get(), &frmsumi::SetUpPrizeGrid);
}

void frmsumi::ShowScores(const QString& number) {
    std::unique_ptr<data::RowSet> scores = ReadRows(Text(kScoresOfStudent), {number});
    ShowRows(MSFlexGrid2, scores.get(), &frmsumi::SetUpScoreGrid);
}

// Null rows and an empty result are treated alike. The set-up method is passed in because the two
// grids have different columns.
void frmsumi::ShowRows(forms::FlexGrid* grid, data::RowSet* rows, void (frmsumi::*setUp)()) {
    if (rows && !rows->AtEnd()) {
        support::FillGrid(grid, rows);
        grid->show();
        return;
    }
    grid->hide();
    // Clearing comes before the set-up, which then puts the headings and widths back; in the
    // reverse order the clear would undo it.
    grid->clear();
    (this->*setUp)();
}

forms::PrintDocument frmsumi::PersonalRecord() const {
    forms::PrintDocument record(Text(kRecordTitle));
    QList<QPair<QString, QString>> fields;
    for (int i = 0; i <= kEntryColumns; ++i) {
        // Only the number is trimmed, as it was for the lookup; the other boxes go to paper
        // exactly as they are shown.
        const QString text = i == 0 ? base::TrimBlanks(Text1[0]->text()) : Text1[i]->text();
        fields.append({Text(kFieldLabels[i]), text});
    }
    record.addDetails(fields);
    record.addTable(forms::GridTable(*MSFlexGrid2, base::TrimBlanks(Text(kScoresTitle))));
    record.addTable(forms::GridTable(*MSFlexGrid1, base::TrimBlanks(Text(kPrizesTitle))));
    return record;
}

// Only a student found in the register has a record to print.
void frmsumi::PrintPersonalRecord() {
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also be false
    // when just the window around it is not shown.
    if (Picture1->isHidden()) return;
    forms::PreviewAndPrint(this, PersonalRecord());
}

// The register panel takes no input, so its context menu reaches the window.
void frmsumi::contextMenuEvent(QContextMenuEvent* event) {
    // Both the panel's geometry and the event's position are in the window's coordinates, so they
    // compare directly. Clicks elsewhere, or with no student found, get the base class's handling.
    if (Picture1->isHidden() || !Picture1->geometry().contains(event->pos())) {
        support::Screen::contextMenuEvent(event);
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordMenu"));
    // popup returns at once, so the menu has to outlive this method; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* item = menu->addAction(Text(kPrintRecord));
    item->setObjectName(QStringLiteral("printRecord"));
    item->setShortcut(QKeySequence::Print);
    // Queued, so the print preview opens from the event loop after the menu has finished handling
    // the click, not from inside it.
    connect(item, &QAction::triggered, this, &frmsumi::PrintPersonalRecord, Qt::QueuedConnection);
    menu->popup(event->globalPos());
    event->accept();
}

// A statement that gets a bound value in this window has to be added to this list by hand as well.
QStringList frmsumi::BoundStatements() {
    QStringList statements;
    for (const char* statement : {kStudentByNumber, kPrizesOfStudent, kScoresOfStudent})
        statements << Text(statement);
    return statements;
}

}  // namespace screens
