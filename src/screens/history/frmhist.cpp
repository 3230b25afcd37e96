/*
 * Turns recorded changes into a grid: the filter fields become bound criteria of one select, and
 * the rows it returns are unfolded into a grid line per column value, with table and column names
 * replaced by captions. Opening the window, the query button and ShowStudent all lead to
 * LoadHistory, which takes its filter from the fields on screen. The constant lists tie the parts
 * together by position: criteria to bound values, selected columns to the field numbers read,
 * tables to the drop-down. A separate check at opening warns when the chain of records does not
 * hold together.
 */
#include "screens/history/frmhist.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <array>

#include "base/text.h"
#include "data/history.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "support/fills.h"
#include "support/queries.h"
#include "support/required.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmhist";
constexpr auto kCaption = "变更记录";
constexpr auto kStudentLabel = "学号";
constexpr auto kTableLabel = "表";
constexpr auto kOperatorLabel = "操作员";
constexpr auto kDaysLabel = "日期";
constexpr auto kToLabel = "至";
constexpr auto kQueryCaption = "查  询";
constexpr auto kBadDate = "请输入正确的日期, 如 2024-09-01!";
constexpr auto kCount = "共 %1 条变更";
constexpr auto kCapped = "只显示最近的 %1 条变更, 请缩小查询范围";
constexpr auto kAdded = "添加";
constexpr auto kModified = "修改";
constexpr auto kDeleted = "删除";
constexpr auto kChangedMark = "*";
constexpr auto kNoted = "记事";
constexpr auto kChainBroken =
    "变更记录在程序之外被改动过：从第 %1 条变更（%2）起，共有 %3 处与前后的记录对不上，"
    "这些变更不可信。请技术人员用 quillon-admin verify 检查，并与备份中的变更记录对照。";
constexpr auto kChainUnread = "无法检查变更记录是否被改动过：%1";

constexpr auto kTimeHeader = "时间";
constexpr auto kOperatorHeader = "操作员";
constexpr auto kTableHeader = "表";
constexpr auto kKeyHeader = "键";
constexpr auto kActionHeader = "动作";
constexpr auto kColumnHeader = "字段";
constexpr auto kOldHeader = "原值";
constexpr auto kNewHeader = "新值";
constexpr auto kMarkHeader = "改";

// The newest changes first; one more than is shown, to know when there are more.
constexpr int kMostChanges = 500;
// LoadHistory reads these columns by position: 0 time, 1 operator, 2 table, 3 key, 4 old and 5
// new. A column put in between shifts the others, so the numbers there must change with it.
constexpr auto kAllChanges =
    "select history_Time, history_User, history_Table, history_Key, history_Old, history_New "
    "from history_Form";
// Changes that share a time are ordered by history_No, so those of one moment do not come in
// arbitrary order.
constexpr auto kNewestFirst = " order by history_Time desc, history_No desc limit %1";
// The order is that of the five values LoadHistory passes. The lower time bound is inclusive and
// the upper one is not: for a last day of 2024-09-01 the bound is the day after, 2024-09-02, which
// takes in all times of the last day.
constexpr std::array<const char*, 5> kCriteria = {
    "history_Stu=?", "history_Table=?", "history_User=?", "history_Time>=?", "history_Time<?"};

// The eight tables as the operator knows them, in the order of the main window's menu, and the
// operators' roles, whose changes are kept alike.
struct TableCaption {
    const char* table;
    const char* caption;
};
// Positions count here: loadScreen adds these captions after an empty first item, and LoadHistory
// takes list index n back to entry n - 1. Index 3, for example, is entry 2, student_Form.
constexpr TableCaption kTables[] = {
    {"user_Form", "用户"},      {"class_Form", "班级"},     {"student_Form", "学籍"},
    {"course_Form", "课程"},    {"class_Cour", "班级课程"}, {"score_Form", "成绩"},
    {"prize_Form", "奖惩名称"}, {"prize_Stud", "学生奖惩"}, {"role_Form", "操作员权限"},
};

// Each column by the caption its screen gives it.
struct ColumnCaption {
    const char* table;
    const char* column;
    const char* caption;
};
// The table is part of the lookup because a column name can occur in two tables: class_NO belongs
// to both class_Form and class_Cour.
constexpr ColumnCaption kColumns[] = {
    {"user_Form", "user_ID", "用户名"},          {"user_Form", "user_PWD", "密码"},
    {"user_Form", "user_Date", "日期"},          {"class_Form", "class_NO", "班号"},
    {"class_Form", "class_Name", "班级名称"},    {"class_Form", "class_Tea", "导员"},
    {"class_Form", "class_Rem", "备注"},         {"student_Form", "student_NO", "学号"},
    {"student_Form", "student_Name", "姓名"},    {"student_Form", "student_Sex", "性别"},
    {"student_Form", "student_Bir", "生日"},     {"student_Form", "student_Cla", "班号"},
    {"student_Form", "student_Tel", "联系电话"}, {"student_Form", "student_Esd", "入学日期"},
    {"student_Form", "student_Adr", "家庭住址"}, {"student_Form", "student_Rem", "备注"},
    {"course_Form", "course_Name", "课程名"},    {"course_Form", "course_Rem", "备注"},
    {"class_Cour", "class_NO", "班号"},          {"class_Cour", "course_Name", "课程名"},
    {"score_Form", "score_NO", "编号"},          {"score_Form", "score_Per", "考试期号"},
    {"score_Form", "score_Cla", "班号"},         {"score_Form", "score_Stu", "学号"},
    {"score_Form", "score_Cou", "课程"},         {"score_Form", "score_Val", "分数"},
    {"prize_Form", "prize_Name", "奖惩名称"},    {"prize_Form", "prize_Rem", "备注"},
    {"prize_Stud", "prize_No", "编号"},          {"prize_Stud", "prize_Stu", "学号"},
    {"prize_Stud", "prize_Date", "奖惩日期"},    {"prize_Stud", "prize_Kind", "奖惩名称"},
    {"role_Form", "role_User", "用户名"},        {"role_Form", "role_Name", "角色"},
    {"role_Form", "role_Classes", "班级"},
};

// The program's own entries: a restore, an import, the program's objects put back.
constexpr TableCaption kNotes[] = {
    {data::kRestoreNote, "恢复数据库"}, {data::kImportNote, "导入"}, {data::kRepairNote, "修复"}};
constexpr ColumnCaption kNoteColumns[] = {
    {data::kRestoreNote, "modified", "文件修改日期"},
    {data::kRestoreNote, "classes", "班级"},
    {data::kRestoreNote, "students", "学生"},
    {data::kRestoreNote, "scores", "成绩"},
    {data::kRestoreNote, "prizes", "奖惩"},
    {data::kImportNote, "table", "表"},
    {data::kImportNote, "rows", "行数"},
    {data::kImportNote, "added", "添加"},
    {data::kImportNote, "updated", "更新"},
    {data::kImportNote, "skipped", "跳过"},
    {data::kImportNote, "refused", "拒绝"},
    {data::kRepairNote, "objects", "放回的结构"},
};

// Tells the program's own entries from changes to a table. The names are compared exactly, whereas
// the lookups in kTables and kColumns ignore the case of a table's name.
bool IsNote(const QString& table) {
    for (const TableCaption& t : kNotes)
        if (table == QLatin1String(t.table)) return true;
    return false;
}

// Notes are tried first, then tables. A name in neither list comes back as it is, so a change to
// an unlisted table still shows, under its raw name.
QString TableCaptionOf(const QString& table) {
    for (const TableCaption& t : kNotes)
        if (table == QLatin1String(t.table)) return Text(t.caption);
    for (const TableCaption& t : kTables)
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0) return Text(t.caption);
    return table;
}

// The column must match exactly even where the table may differ in case: student_form with
// student_Tel gives 联系电话, but student_tel finds no entry and is shown as it stands.
QString ColumnCaptionOf(const QString& table, const QString& column) {
    for (const ColumnCaption& c : kColumns)
        if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
            column == QLatin1String(c.column))
            return Text(c.caption);
    for (const ColumnCaption& c : kNoteColumns)
        if (table == QLatin1String(c.table) && column == QLatin1String(c.column))
            return Text(c.caption);
    return column;
}

}  // namespace

frmhist::frmhist(QWidget* parent) : support::Screen({kName, kCaption, 11070, 6330}, parent) {
    BuildControls();
    On(queryButton, &forms::PushButton::clicked, [this] { LoadHistory(); });
}

frmhist::~frmhist() = default;

frmhist* frmhist::Open(QMdiArea* workspace) {
    return support::ShowOnce<frmhist>(workspace, 45, 435);
}

void frmhist::ShowFrom(QWidget* from, const QString& number) {
    // Climbs from the calling widget through its parents to the first subwindow that belongs to a
    // workspace. With a null `from`, or a widget outside any workspace, the loop runs out and
    // nothing opens.
    for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
        auto* window = qobject_cast<QMdiSubWindow*>(widget);
        if (window && window->mdiArea()) {
            Open(window->mdiArea())->ShowStudent(number);
            return;
        }
    }
}

void frmhist::ShowStudent(const QString& number) {
    studentBox->setText(number);
    // The other filters are emptied because one left from an earlier query would hide part of this
    // student's changes. The click then takes the same path as the operator's own query.
    tableList->setListIndex(0);
    operatorBox->setText(QString());
    fromBox->setText(QString());
    toBox->setText(QString());
    queryButton->click();
}

void frmhist::BuildControls() {
    forms::PlainLabel(this, QStringLiteral("studentLabel"), Text(kStudentLabel), 120, 165, 450,
                      255);
    studentBox = forms::EntryBox(this, QStringLiteral("studentBox"), 570, 120, 1300, 300, 10);
    forms::PlainLabel(this, QStringLiteral("tableLabel"), Text(kTableLabel), 2000, 165, 300, 255);
    tableList =
        forms::Place<forms::ComboBox>(this, QStringLiteral("tableList"), 2300, 120, 1400, 300);
    forms::PlainLabel(this, QStringLiteral("operatorLabel"), Text(kOperatorLabel), 3850, 165, 700,
                      255);
    operatorBox = forms::EntryBox(this, QStringLiteral("operatorBox"), 4550, 120, 1200, 300, 10);
    forms::PlainLabel(this, QStringLiteral("daysLabel"), Text(kDaysLabel), 5900, 165, 500, 255);
    fromBox = forms::EntryBox(this, QStringLiteral("fromBox"), 6400, 120, 1200, 300, 10);
    forms::PlainLabel(this, QStringLiteral("toLabel"), Text(kToLabel), 7680, 165, 300, 255);
    toBox = forms::EntryBox(this, QStringLiteral("toBox"), 7950, 120, 1200, 300, 10);
    queryButton = forms::ActionButton(this, QStringLiteral("queryButton"), Text(kQueryCaption),
                                      9360, 90, 1200, 375);
    historyGrid =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("historyGrid"), 120, 600, 10830, 5160);
    countLabel =
        forms::PlainLabel(this, QStringLiteral("countLabel"), QString(), 120, 5880, 10830, 255);
    forms::SetTabOrder(
        {studentBox, tableList, operatorBox, fromBox, toBox, queryButton, historyGrid});
}

void frmhist::loadScreen() {
    // The list has to be filled and set to its empty item before LoadHistory reads its index.
    tableList->addItem(QString());
    for (const TableCaption& t : kTables) tableList->addItem(Text(t.caption));
    tableList->setListIndex(0);
    LoadHistory();
    studentBox->setFocus();
    // Comes last, so that the grid is already filled when a message box holds the window up.
    TellBrokenChain();
}

void frmhist::TellBrokenChain() {
    data::HistoryChain chain;
    QString error;
    // A check that could not run is told apart from a broken chain: the one shows the error text,
    // the other brokenAt, brokenSince and breaks. An intact chain gives no message.
    if (!data::CheckDatabaseHistory(chain, error)) {
        forms::MsgBox(Text(kChainUnread).arg(error), Text(support::kWarningTitle));
        return;
    }
    if (!chain.intact())
        forms::MsgBox(
            Text(kChainBroken).arg(chain.brokenAt).arg(chain.brokenSince).arg(chain.breaks),
            Text(support::kWarningTitle));
}

void frmhist::SetUpGrid() {
    // The nine columns below have to agree with the cells LoadHistory adds per row: five of the
    // heading, then column, old value, new value and mark.
    historyGrid->setFixedCols(0);
    support::PrepareGrid(historyGrid, {{kTimeHeader, 1850},
                                       {kOperatorHeader, 900},
                                       {kTableHeader, 900},
                                       {kKeyHeader, 1400},
                                       {kActionHeader, 600},
                                       {kColumnHeader, 1000},
                                       {kOldHeader, 1600},
                                       {kNewHeader, 1600},
                                       {kMarkHeader, 400}});
}

void frmhist::LoadHistory() {
    const std::optional<support::EnteredDays> days = support::DaysEntered(fromBox, toBox, kBadDate);
    // Without usable dates the method ends before SetUpGrid, so the rows and the count of the last
    // query stay as they are.
    if (!days) return;
    const int tableIndex = tableList->listIndex();
    QString table;
    if (tableIndex > 0) table = QLatin1String(kTables[tableIndex - 1].table);
    QStringList bound;
    const QString statement =
        support::NarrowedBy(kAllChanges, kCriteria,
                            std::array<QString, 5>{base::TrimBlanks(studentBox->text()), table,
                                                   base::TrimBlanks(operatorBox->text()),
                                                   days->from, days->dayAfter},
                            bound) +
        Text(kNewestFirst).arg(kMostChanges + 1);

    SetUpGrid();
    std::unique_ptr<data::RowSet> rows = ReadRows(statement, bound);
    int changes = 0;
    bool more = false;
    historyGrid->beginFill();
    for (; rows && !rows->AtEnd(); rows->MoveNext()) {
        // With 501 rows read, the last one only raises the flag: the loop breaks before counting
        // it, so changes stays at 500 and the label names the cap. Exactly 500 rows end the loop
        // normally and give the plain count.
        if (changes == kMostChanges) {
            more = true;
            break;
        }
        ++changes;
        const QString changedTable = rows->Fields(2).Text();
        const QString oldJson = rows->Fields(4).Text();
        const QString newJson = rows->Fields(5).Text();
        // IsNote is asked first, since a note with one empty side would otherwise pass for an
        // addition or a deletion. For the rest, an empty old side means added, an empty new side
        // deleted, and two filled sides modified.
        const char* action = IsNote(changedTable) ? kNoted
                             : oldJson.isEmpty()  ? kAdded
                             : newJson.isEmpty()  ? kDeleted
                                                  : kModified;
        const QStringList heading{rows->Fields(0).Text(), rows->Fields(1).Text(),
                                  TableCaptionOf(changedTable), rows->Fields(3).Text(),
                                  Text(action)};
        bool first = true;
        for (const data::HistoryValue& v : data::HistoryValues(changedTable, oldJson, newJson)) {
            // Time, operator, table, key and action appear once per change; its further rows get
            // five empty cells, which keeps the value columns aligned. The label counts changes
            // and not rows, so a student whose columns fill nine rows counts as one.
            QStringList cells = first ? heading : QStringList(heading.size(), QString());
            cells << ColumnCaptionOf(changedTable, v.column) << v.oldValue << v.newValue
                  << (v.changed ? Text(kChangedMark) : QString());
            historyGrid->addRow(cells);
            first = false;
        }
    }
    historyGrid->endFill();
    // ReadRows may give null; the loop was then skipped and there is nothing to close.
    if (rows) rows->Close();
    countLabel->setText(more ? Text(kCapped).arg(kMostChanges) : Text(kCount).arg(changes));
}

// Built from the same constants and the same limit of 501 as LoadHistory, so that both texts
// agree. Whoever changes how the statement is put together there has to change it here too.
QStringList frmhist::BoundStatements() {
    QStringList statements;
    for (const QString& statement : support::EveryNarrowing(kAllChanges, kCriteria))
        statements << statement + Text(kNewestFirst).arg(kMostChanges + 1);
    return statements;
}

}  // namespace screens
