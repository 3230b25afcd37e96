#include "screens/students/frmstsi.h"

#include <QPlainTextEdit>
#include <QProgressBar>

#include "base/text.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/celltext.h"
#include "shared/dates.h"
#include "shared/recordrules.h"
#include "support/fills.h"
#include "support/modes.h"
#include "support/queries.h"
#include "support/required.h"

namespace screens {

namespace {

constexpr auto kCaption = "学籍信息";
constexpr const char* kTabCaptions[] = {"  添  加", "  查  询", "  修  改", "  删  除"};
constexpr auto kTitleCaption =
    "      学          籍          信          息          列          表";
constexpr auto kProgressCaption = "查询中 请稍后...";
constexpr auto kAddCaption = "添  加";
constexpr auto kQueryCaption = "查  询";
constexpr auto kModifyCaption = "修  改";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kCancelCaption = "取  消";
constexpr auto kClassHeader = "学生编号";

// The nine columns of student_Form in their order: box i, grid column i and table column i
// hold the same item. The boxes' hints on the add, modify and delete tabs are the columns'.
constexpr auto& kStudent = shared::kStudentColumns;
// On the query tab boxes 4, 5 and 6 take other criteria; their hints there are the captions
// the window stores.
constexpr int kFirstQueryHint = 4;
constexpr const char* kQueryHints[] = {"在此输入学生学号", "查询入学日期起始", "查询入学日期截止"};

constexpr auto kNoClasses = "请先进行班级设置!";
constexpr auto kAdded = "学籍信息添加成功!";
// Both query dates are refused with the start date's wording.
constexpr auto kBadQueryDate = "起始日期应为日期格式(yyyy-mm-dd)!";
constexpr auto kModified = "学籍信息修改成功!";
constexpr auto kDeleted = "学籍信息已经删除!";
constexpr auto kDeletedMark = "已删除";
constexpr auto kAllClasses = "select * from class_Form";
constexpr auto kStudentTable = "student_Form";
constexpr auto kAllStudents = "select * from student_Form";
constexpr auto kStudentByNumber = "select * from student_Form where student_NO=?";
constexpr auto kDeleteStudent = "delete from student_Form where student_NO=?";
// The query's conditions, in the order they are joined; only the values come from the boxes.
constexpr std::array kCriteria = {"student_NO=?", "student_Name=?", "student_Cla=?",
                                  "student_Esd>=? and student_Esd<=?"};
using Criteria = std::array<bool, kCriteria.size()>;
// A range of enrolment dates alone is read in date order, as the date's index gives it.
constexpr Criteria kRangeAlone = {false, false, false, true};
constexpr auto kInDateOrder = " order by student_Esd";

constexpr int kColumns = 9;
static_assert(std::size(kStudent) == kColumns);
constexpr int kClassBox = 4;
constexpr int kRemarkBox = 8;
constexpr int kClosedHeight = 300;
constexpr int kOpenHeight = 600;

struct BoxPlace {
    int left, top, width;
};
constexpr BoxPlace kBoxPlaces[] = {
    {120, 6000, 1500},  {1680, 6000, 1500}, {3240, 6000, 1500},
    {4800, 6000, 1500}, {6360, 6000, 1500}, {7920, 6000, 1500},
    {9480, 6000, 1500}, {120, 6480, 3070},  {3240, 6480, 3070},
};

// The hint of box i as the window stores it, which is the query tab's.
const char* StoredHint(int i) {
    const bool query = i >= kFirstQueryHint && i < kFirstQueryHint + int(std::size(kQueryHints));
    return query ? kQueryHints[i - kFirstQueryHint] : kStudent[i]->hint;
}
constexpr int kHintLefts[] = {120, 1200, 2280, 3240, 4320, 5400, 6480, 7560, 8520};

}  // namespace

frmstsi::frmstsi(QWidget* parent) : support::Screen({"frmstsi", kCaption, 11175, 7155}, parent) {
    BuildControls();
    ConnectHandlers();
}

frmstsi::~frmstsi() = default;

void frmstsi::BuildControls() {
    std::vector<forms::Label*> tabs;
    for (int k = 0; k < 4; ++k) {
        Label1[k] = forms::TabLabel(this, QStringLiteral("Label1(%1)").arg(k),
                                    Text(kTabCaptions[k]), 120 + 1200 * k, 0, 1215, 375);
        tabs.push_back(Label1[k]);
    }
    Tabs = new support::ModeStrip(this, Text(kCaption), tabs);

    Frame1 =
        forms::Place<forms::Frame>(this, QStringLiteral("Frame1"), 5280, 120, 5775, 375, QString());
    Frame1->setBorder(false);
    Frame1->setBackColor(forms::LayoutColor(forms::kLightGrey));
    Label4 = forms::Place<forms::Label>(Frame1, QStringLiteral("Label4"), 0, 0, 1575, 255,
                                        Text(kProgressCaption));
    Label4->setBackColor(forms::LayoutColor(forms::kLightGrey));
    ProgressBar1 =
        forms::Place<QProgressBar>(Frame1, QStringLiteral("ProgressBar1"), 1560, 0, 4215, 255);
    ProgressBar1->setTextVisible(false);
    Frame1->hide();

    Label3 = forms::TitleLabel(this, QStringLiteral("Label3"), Text(kTitleCaption), 120, 600, 10935,
                               375, 14.25);

    for (int i = 0; i < kColumns; ++i) {
        Label2[i] = forms::Place<forms::Label>(this, QStringLiteral("Label2(%1)").arg(i),
                                               kHintLefts[i], 600, 855, 255, Text(StoredHint(i)));
        Label2[i]->hide();
    }

    MSFlexGrid1 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 120, 960, 10935, 4890);
    MSFlexGrid1->setFixedCols(0);

    Combo1 = forms::Place<forms::ComboBox>(this, QStringLiteral("Combo1"), 6360, 6000, 1500, 300);
    Combo1->setBackColor(forms::LayoutColor(forms::kTitleBarText));

    for (int i = 0; i < kColumns; ++i) {
        const auto kind = kStudent[i]->characters == shared::Characters::Lines
                              ? forms::TextBox::Kind::MultiLine
                              : forms::TextBox::Kind::SingleLine;
        const BoxPlace& place = kBoxPlaces[i];
        Text1[i] =
            forms::Place<forms::TextBox>(this, QStringLiteral("Text1(%1)").arg(i), place.left,
                                         place.top, place.width, kClosedHeight, kind);
        // The class box holds what its picker chose, and on the query tab any class number
        // typed: it sets no limit of its own.
        if (i != kClassBox) support::FitBox(Text1[i], *kStudent[i]);
        Text1[i]->setBackColor(forms::LayoutColor(forms::kHighlightText));
        Text1[i]->setText(Hint(i));
    }
    Text1[2]->setLocked(true);
    // Only the remarks box has a scroll bar; the address box wraps within its two lines.
    if (auto* address = qobject_cast<QPlainTextEdit*>(Text1[7]->editor()))
        address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const char* captions[] = {kAddCaption, kQueryCaption, kModifyCaption, kDeleteCaption,
                              kCancelCaption};
    std::array<forms::PushButton*, 5> buttons{};
    for (int b = 0; b < 5; ++b) {
        buttons[b] = forms::ActionButton(this, QStringLiteral("Command%1").arg(b + 1),
                                         Text(captions[b]), b == 4 ? 9840 : 7560, 6480, 1095, 375);
    }
    Command1 = buttons[0];
    Command2 = buttons[1];
    Command3 = buttons[2];
    Command4 = buttons[3];
    Command5 = buttons[4];
    Command3->setEnabled(false);
    Command4->setEnabled(false);

    forms::SetTabOrder({Command5, Text1[0], Text1[1], Text1[2], Text1[3], Combo1, Text1[5],
                        Text1[6], Text1[7], Text1[8], Command1, Command2, Command3, Command4,
                        MSFlexGrid1, Text1[4]});
}

void frmstsi::ConnectHandlers() {
    On(Tabs, &support::ModeStrip::clicked, [this](int k) { TabSwitch(k); });
    On(Command1, &forms::PushButton::clicked, [this] { AddStudent(); });
    On(Command2, &forms::PushButton::clicked, [this] { QueryStudents(); });
    On(Command3, &forms::PushButton::clicked, [this] { ModifyStudent(); });
    On(Command4, &forms::PushButton::clicked, [this] { DeleteStudent(); });
    On(Command5, &forms::PushButton::clicked, [this] { Cancel(); });
    for (int i = 0; i < kColumns; ++i) {
        forms::TextBox* box = Text1[i];
        On(box, &forms::TextBox::gotFocus, [this, i] { EnterBox(i); });
        On(box, &forms::TextBox::lostFocus, [this, i] { LeaveBox(i); });
        connect(box, &forms::TextBox::keyDown, this,
                [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
        On(box, &forms::TextBox::clicked, [this, i] { SexToggle(i); });
    }
    // The number is looked up on every change, typed or set by code, so a reset or a new
    // number always unloads what was shown before.
    On(Text1[0], &forms::TextBox::changed, [this] {
        if (OnTab(kModifyTab) || OnTab(kDeleteTab)) StudentLookup();
    });
    On(Combo1, &forms::ComboBox::clicked, [this] { ClassPickerClick(); });
    On(MSFlexGrid1, &forms::FlexGrid::clicked, [this] { LoadGridRow(); });
}

void frmstsi::loadScreen() {
    Tabs->Choose(kQueryTab);
    PrepareGrid();
    ResetEntryFields();
    Text1[kClassBox]->show();
    Combo1->hide();
    ShowOnly(Command2);
    DisableQueryOnlyBoxes();
}

// ---- shared by every tab ----

QString frmstsi::Hint(int index) const { return Label2[index]->text(); }

bool frmstsi::IsHint(int index) const { return Text1[index]->text() == Hint(index); }

bool frmstsi::OnTab(int index) const { return Tabs->IsCurrent(index); }

void frmstsi::SetHints(bool query) {
    for (int i = kFirstQueryHint; i < kFirstQueryHint + int(std::size(kQueryHints)); ++i)
        Label2[i]->setText(Text(query ? StoredHint(i) : kStudent[i]->hint));
}

void frmstsi::DisableQueryOnlyBoxes() {
    for (int i : {2, 3, 7, 8}) Text1[i]->setEnabled(false);
}

void frmstsi::ShowBoxHeight(int index, bool open) {
    if (index >= 7) forms::SetTwipsHeight(Text1[index], open ? kOpenHeight : kClosedHeight);
}

void frmstsi::ShowOnly(forms::PushButton* button) {
    for (forms::PushButton* action : {Command1, Command2, Command3, Command4})
        action->setVisible(action == button);
}

void frmstsi::FocusBox(int index) { Text1[index]->setFocus(Qt::OtherFocusReason); }

void frmstsi::ResetEntryFields() {
    for (int i = 0; i < kColumns; ++i) {
        Text1[i]->setEnabled(true);
        Combo1->setEnabled(true);
        Text1[i]->setBackColor(forms::LayoutColor(forms::kLightGrey));
        Text1[i]->setText(Hint(i));
        ShowBoxHeight(i, false);
    }
    Text1[kClassBox]->hide();
    Combo1->show();
    Combo1->clear();
    Combo1->addItem(Hint(kClassBox));
    Combo1->setBackColor(forms::LayoutColor(forms::kLightGrey));
    Combo1->setListIndex(0);

    std::unique_ptr<data::RowSet> classes = ReadRows(Text(kAllClasses));
    // A class list that cannot be read has been reported already; "no classes" would mislead.
    if (!classes) return;
    if (classes->AtEnd()) {
        support::Hint(kNoClasses);
        return;
    }
    support::AddItems(Combo1, classes.get(), QStringLiteral("class_NO"));
}

void frmstsi::PrepareGrid() {
    // The class column's header is the grid's own.
    support::PrepareGrid(MSFlexGrid1, {{kStudent[0]->caption, 1000},
                                       {kStudent[1]->caption, 1000},
                                       {kStudent[2]->caption, 1000},
                                       {kStudent[3]->caption, 1200},
                                       {kClassHeader, 1200},
                                       {kStudent[5]->caption, 1200},
                                       {kStudent[6]->caption, 1200},
                                       {kStudent[7]->caption, 3000},
                                       {kStudent[8]->caption, 6000}});
}

void frmstsi::TabSwitch(int index) {
    SetHints(false);
    Command5->setFocus(Qt::OtherFocusReason);
    switch (index) {
        case kAddTab:
            ResetEntryFields();
            ShowOnly(Command1);
            break;
        case kQueryTab:
            SetHints(true);
            ResetEntryFields();
            Text1[kClassBox]->show();
            Combo1->hide();
            ShowOnly(Command2);
            DisableQueryOnlyBoxes();
            break;
        case kModifyTab:
            ResetEntryFields();
            FocusBox(0);
            ShowOnly(Command3);
            break;
        case kDeleteTab:
            ResetEntryFields();
            FocusBox(0);
            ShowOnly(Command4);
            for (int i = 1; i < kColumns; ++i) Text1[i]->setEnabled(false);
            Combo1->setEnabled(false);
            break;
        default:
            break;
    }
}

void frmstsi::EnterBox(int index) {
    forms::TextBox* box = Text1[index];
    if (IsHint(index)) {
        box->setBackColor(forms::LayoutColor(forms::kHighlightText));
        box->setText(QString());
        ShowBoxHeight(index, true);
    }
    box->selectAll();
}

void frmstsi::LeaveBox(int index) {
    forms::TextBox* box = Text1[index];
    // Blanks are an entry: only a box left really empty gets its hint back.
    if (!box->text().isEmpty()) return;
    box->setBackColor(forms::LayoutColor(forms::kLightGrey));
    box->setText(Hint(index));
    ShowBoxHeight(index, false);
}

void frmstsi::SexToggle(int index) {
    if (index != 2) return;
    const QString male = Text(shared::kMale);
    Text1[2]->setText(Text1[2]->text() != male ? male : Text(shared::kFemale));
}

void frmstsi::ClassPickerClick() {
    Text1[kClassBox]->setText(Combo1->text());
    if (OnTab(kDeleteTab)) return;
    Combo1->setBackColor(
        forms::LayoutColor(Combo1->text() == Hint(kClassBox) ? forms::kLightGrey : forms::kWhite));
}

void frmstsi::Cancel() {
    ResetEntryFields();
    if (OnTab(kQueryTab)) {
        MSFlexGrid1->clear();
        PrepareGrid();
        Text1[kClassBox]->show();
        Combo1->hide();
        DisableQueryOnlyBoxes();
    } else if (OnTab(kDeleteTab)) {
        for (int i = 1; i < kColumns; ++i) Text1[i]->setEnabled(false);
        Combo1->setEnabled(false);
    }
}

// ---- add ----

bool frmstsi::EntryChecks() {
    for (int i = 0; i <= 7; ++i) {
        if (!IsHint(i)) continue;
        forms::MsgBox(Text(shared::kAskForHint).arg(Hint(i)), Text(support::kHintTitle));
        // The class box is hidden behind its picker on these tabs.
        if (i == kClassBox) {
            Combo1->setFocus(Qt::OtherFocusReason);
        } else {
            FocusBox(i);
        }
        return false;
    }
    // Blanks around a date are not part of it: the trimmed text is what gets stored.
    for (int i : {3, 6}) {
        if (shared::OfForm(*kStudent[i], base::TrimBlanks(Text1[i]->text()))) continue;
        support::Warn(kStudent[i]->malformed);
        FocusBox(i);
        return false;
    }
    return true;
}

QStringList frmstsi::EnteredRow() const {
    QStringList row;
    for (int i = 0; i < kColumns; ++i) {
        // An untouched remark box holds its hint, not a remark.
        if (i == kRemarkBox && IsHint(i)) {
            row << QStringLiteral("");
        } else {
            row << base::TrimBlanks(Text1[i]->text());
        }
    }
    return row;
}

QVariantList frmstsi::EnteredStudent() const {
    QVariantList row;
    for (const QString& cell : EnteredRow()) row << cell;
    return row;
}

void frmstsi::AddStudent() {
    if (!EntryChecks()) return;
    // Without the check the number might be registered twice: write nothing.
    switch (AddUnlessTaken(Text(kStudentByNumber), {base::TrimBlanks(Text1[0]->text())},
                           Text(kStudentTable), EnteredStudent())) {
        case support::AddOutcome::Failed:
            return;
        case support::AddOutcome::Taken:
            support::Warn(shared::kStudentNumberTaken);
            FocusBox(0);
            return;
        case support::AddOutcome::Added:
            break;
    }
    support::Hint(kAdded);
    MSFlexGrid1->addRow(EnteredRow());
    MSFlexGrid1->setTopRow(MSFlexGrid1->rows() - 1);
    ResetEntryFields();
}

// ---- query ----

bool frmstsi::CheckQueryDate(int index) {
    if (IsHint(index)) return true;
    const QString date = base::TrimBlanks(Text1[index]->text());
    if (!shared::IsDate(date)) {
        support::Warn(kBadQueryDate);
        FocusBox(index);
        return false;
    }
    Text1[index]->setText(shared::FormatDate(date));
    return true;
}

void frmstsi::QueryStudents() {
    if (!CheckQueryDate(5) || !CheckQueryDate(6)) return;

    // One date alone is no range.
    const Criteria used = {!IsHint(0), !IsHint(1), !IsHint(kClassBox), !IsHint(5) && !IsHint(6)};
    const int boxes[][2] = {{0, -1}, {1, -1}, {kClassBox, -1}, {5, 6}};
    QStringList values;
    for (std::size_t c = 0; c < used.size(); ++c) {
        if (!used[c]) continue;
        for (int box : boxes[c])
            if (box >= 0) values << base::TrimBlanks(Text1[box]->text());
    }
    QString statement = support::Narrowed(kAllStudents, kCriteria, used);
    if (used == kRangeAlone) statement += Text(kInDateOrder);

    QueryIntoGrid(MSFlexGrid1, statement, values,
                  {.progressPanel = Frame1, .progressBar = ProgressBar1});

    ResetEntryFields();
    Text1[kClassBox]->show();
    Combo1->hide();
    DisableQueryOnlyBoxes();
}

// ---- modify and delete ----

void frmstsi::StudentLookup() {
    std::unique_ptr<data::RowSet> student =
        ReadRows(Text(kStudentByNumber), {base::TrimBlanks(Text1[0]->text())});
    loadedStudent_ = student ? support::LoadedRow::Of(*student) : support::LoadedRow();
    if (!student || student->AtEnd()) {
        for (int i = 1; i < kColumns; ++i) Text1[i]->setText(Hint(i));
        Combo1->clear();
        Combo1->addItem(Hint(kClassBox));
        Combo1->setListIndex(0);
        if (OnTab(kModifyTab)) {
            for (int i = 1; i < kColumns; ++i)
                Text1[i]->setBackColor(forms::LayoutColor(forms::kLightGrey));
            Combo1->setBackColor(forms::LayoutColor(forms::kLightGrey));
        }
        ShowBoxHeight(7, false);
        ShowBoxHeight(8, false);
        Command3->setEnabled(false);
        Command4->setEnabled(false);
        return;
    }
    // Dates come as yyyy-mm-dd, which the date test accepts, so the student saves unchanged.
    for (int i = 1; i < kColumns; ++i) Text1[i]->setText(shared::CellText(student->Fields(i)));
    student->Close();
    Combo1->clear();
    Combo1->addItem(Text1[kClassBox]->text());
    Combo1->setListIndex(0);
    std::unique_ptr<data::RowSet> classes = ReadRows(Text(kAllClasses));
    support::AddItems(Combo1, classes.get(), QStringLiteral("class_NO"));
    if (OnTab(kModifyTab)) {
        for (int i = 1; i < kColumns; ++i)
            Text1[i]->setBackColor(forms::LayoutColor(forms::kHighlightText));
        Combo1->setBackColor(forms::LayoutColor(forms::kHighlightText));
    }
    ShowBoxHeight(7, true);
    ShowBoxHeight(8, true);
    Command3->setEnabled(true);
    Command4->setEnabled(true);
}

void frmstsi::LoadGridRow() {
    if (!OnTab(kModifyTab) && !OnTab(kDeleteTab)) return;
    const int row = MSFlexGrid1->row();
    if (row == 0) return;
    // Box 0 first: its lookup loads the student, then the grid's cells overwrite boxes 1 to 8.
    for (int i = 0; i < kColumns; ++i) Text1[i]->setText(MSFlexGrid1->textMatrix(row, i));
    // The boxes show the grid's cells, which may be older than the lookup's row: a modify
    // rests on what is shown.
    QStringList shown;
    for (int i = 0; i < kColumns; ++i) shown << MSFlexGrid1->textMatrix(row, i);
    loadedStudent_ = support::LoadedRow::Texts(shown);
    if (OnTab(kModifyTab)) {
        for (forms::TextBox* box : Text1)
            box->setBackColor(forms::LayoutColor(forms::kHighlightText));
    } else {
        Text1[0]->setBackColor(forms::LayoutColor(forms::kHighlightText));
    }
    ShowBoxHeight(7, true);
    ShowBoxHeight(8, true);
}

int frmstsi::LastGridRowOf(const QString& number) const {
    for (int row = MSFlexGrid1->rows() - 1; row >= 1; --row)
        if (MSFlexGrid1->textMatrix(row, 0) == number) return row;
    return 0;
}

void frmstsi::ModifyStudent() {
    if (!EntryChecks()) return;
    // The old rows go only if the new one is written: a failed append rolls the delete back.
    // A student another desk deleted since the lookup is not written back, nor written over
    // a change another desk saved since.
    const QString number = base::TrimBlanks(Text1[0]->text());
    switch (ModifyRows(Text(kStudentByNumber), {number}, loadedStudent_, Text(kDeleteStudent),
                       {number}, Text(kStudentTable), EnteredStudent())) {
        case support::ModifyOutcome::Failed:
            return;
        case support::ModifyOutcome::Gone:
            support::Warn(support::kModifiedRowGone);
            return;
        case support::ModifyOutcome::Changed:
            ShowStudentAsItStands();
            support::Warn(support::kModifiedRowChanged);
            return;
        case support::ModifyOutcome::Modified:
            break;
    }
    support::Hint(kModified);
    const int row = LastGridRowOf(Text1[0]->text());
    if (row > 0) {
        const QStringList cells = EnteredRow();
        for (int c = 0; c < kColumns; ++c) MSFlexGrid1->setTextMatrix(row, c, cells[c]);
        MSFlexGrid1->setTopRow(row);
    }
    ResetEntryFields();
}

// After a refused modify: the boxes, and the grid's row of the student, show the student as
// another desk left it, so that the operator decides again on what is really there.
void frmstsi::ShowStudentAsItStands() {
    StudentLookup();
    if (!Command3->isEnabled()) return;
    const int row = LastGridRowOf(Text1[0]->text());
    if (row == 0) return;
    const QStringList cells = EnteredRow();
    for (int c = 1; c < kColumns; ++c) MSFlexGrid1->setTextMatrix(row, c, cells[c]);
}

void frmstsi::DeleteStudent() {
    if (!RunAction(Text(kDeleteStudent), {base::TrimBlanks(Text1[0]->text())})) return;
    support::Hint(kDeleted);
    const int row = LastGridRowOf(Text1[0]->text());
    if (row > 0)
        for (int c = 0; c < kColumns; ++c) MSFlexGrid1->setTextMatrix(row, c, Text(kDeletedMark));
    ResetEntryFields();
    for (int i = 1; i < kColumns; ++i) Text1[i]->setEnabled(false);
    Combo1->setEnabled(false);
}

QStringList frmstsi::BoundStatements() {
    QStringList statements;
    for (const char* statement : {kStudentByNumber, kDeleteStudent}) statements << Text(statement);
    statements << support::EveryNarrowing(kAllStudents, kCriteria);
    statements << support::Narrowed(kAllStudents, kCriteria, kRangeAlone) + Text(kInDateOrder);
    return statements;
}

}  // namespace screens
