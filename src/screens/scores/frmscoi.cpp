#include "screens/scores/frmscoi.h"

#include <QProgressBar>
#include <climits>

#include "core/forms/build.h"
#include "core/forms/combobox.h"
#include "core/forms/failures.h"
#include "core/forms/grid.h"
#include "core/forms/gridmodel.h"
#include "core/forms/keyboard.h"
#include "core/forms/label.h"
#include "core/forms/messagebox.h"
#include "core/forms/optionbutton.h"
#include "core/forms/panel.h"
#include "core/forms/pushbutton.h"
#include "core/forms/textbox.h"
#include "core/forms/units.h"
#include "data/runquery.h"
#include "data/transaction.h"
#include "shared/celltext.h"
#include "shared/rowkey.h"
#include "shared/text.h"

namespace screens {

namespace {

constexpr auto kCaption = "成绩信息";
constexpr auto kCaptionJoin = "->";
constexpr std::array kModeCaptions = {"添 加", "查 询", "修 改", "删 除"};
constexpr auto kWaitNotice = "查询中 请稍后...";
constexpr auto kGridTitle = "           成    绩    信    息    列     表";
constexpr auto kPeriodLabel = "考试期号";
constexpr auto kClassLabel = "学生班号";
constexpr auto kStudentLabel = "学生编号";
constexpr auto kCourseLabel = "考试课程";
constexpr auto kScoreLabel = "考试分数";
constexpr auto kAddCaption = "添  加";
constexpr auto kQueryCaption = "查  询";
constexpr auto kModifyCaption = "修  改";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kCancelCaption = "取  消";
constexpr auto kDeletedMark = "已删除";

constexpr auto kNoClasses = "请先进行班级设置!";
constexpr auto kPeriodMissing = "考试期号不能为空!";
constexpr auto kClassMissing = "学生班号不能为空!";
constexpr auto kStudentMissing = "学生编号不能为空!";
constexpr auto kCourseMissing = "考试课程不能为空!";
constexpr auto kScoreMissing = "考试分数不能为空!";
constexpr auto kDuplicate = "同次同人同科只能添加一次";
constexpr auto kAdded = "考试信息添加成功!";
constexpr auto kModified = "考试信息修改成功!";
constexpr auto kChooseToModify = "清选择要修改的纪录!";
constexpr auto kChooseToDelete = "清选择要删除的纪录!";
constexpr auto kHintTitle = "提示";
constexpr auto kWarningTitle = "警告";

constexpr auto kAllClasses = "select * from class_Form";
constexpr auto kScoredClasses = "select DISTINCT score_Cla from score_Form";
constexpr auto kStudentsOfClass = "select * from student_Form where student_Cla=?";
constexpr auto kCoursesOfClass = "select * from class_Cour where class_NO=?";
constexpr auto kScoredStudents = "select DISTINCT score_Stu from score_Form where score_Cla=?";
constexpr auto kScoredCourses = "select DISTINCT score_Cou from score_Form where score_Cla=?";
constexpr auto kSameScore =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and score_Cou=?";
constexpr auto kSameScoreElsewhere =
    "select * from score_Form where score_NO<>? and score_Per=? and score_Cla=? and "
    "score_Stu=? and score_Cou=?";
constexpr auto kScoreByKey = "select * from score_Form where score_NO=?";
constexpr auto kAllScores = "select * from score_Form";
constexpr auto kDeleteByKey = "delete from score_Form where score_NO=?";
// The query's conditions, in the order the criteria are applied; only their values vary.
constexpr auto kWhere = " where ";
constexpr auto kAnd = " and ";
constexpr std::array kCriteria = {"score_Per=?", "score_Cla=?", "score_Stu=?", "score_Cou=?"};

constexpr std::array kGridHeaders = {"",         "考试期号", "学生班号",
                                     "学生编号", "考试课程", "考试分数"};
constexpr int kGridCols = 6;
constexpr int kDataColWidth = 1550;

constexpr quint32 kGrey = 0x00E0E0E0;
constexpr quint32 kOptionGrey = 0x00C0C0C0;
constexpr quint32 kWindowBackground = 0x80000005;
constexpr quint32 kWindowText = 0x80000008;
constexpr quint32 kHighlightText = 0x8000000E;

constexpr int kAddMode = 0;
constexpr int kQueryMode = 1;
constexpr int kBackspace = 8;
constexpr int kPoint = 46;
constexpr int kKeyLength = 14;
constexpr int kEntryLength = 10;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString Trim(const QString& text) { return shared::TrimBlanks(text); }

void Hint(const char* text) { forms::MsgBox(Text(text), Text(kHintTitle)); }

}  // namespace

frmscoi::frmscoi(QWidget* parent) : forms::Form(parent) {
    setObjectName(QStringLiteral("frmscoi"));
    setWindowTitle(Text(kCaption));
    setClientSize(8655, 7260);
    setBackColor(forms::VbColor(kGrey));
    BuildControls();
    ConnectHandlers();
}

frmscoi::~frmscoi() = default;

void frmscoi::BuildControls() {
    int i = 0;
    for (const char* caption : kModeCaptions) {
        Option1[i] = forms::Place<forms::OptionButton>(this, QStringLiteral("Option1(%1)").arg(i),
                                                       240 + 840 * i, 0, 855, 255, Text(caption));
        Option1[i]->setBackColor(forms::VbColor(kWindowBackground));
        forms::SetForeColor(Option1[i], forms::VbColor(kWindowText));
        ++i;
    }

    Frame1 =
        forms::Place<forms::Frame>(this, QStringLiteral("Frame1"), 3720, 120, 4815, 375, QString());
    Frame1->setBorder(false);
    Frame1->setBackColor(forms::VbColor(kGrey));
    Frame1->hide();

    Label4 = forms::Place<forms::Label>(Frame1, QStringLiteral("Label4"), 120, 0, 1575, 255,
                                        Text(kWaitNotice));
    Label4->setBackColor(forms::VbColor(kGrey));

    ProgressBar1 =
        forms::Place<QProgressBar>(Frame1, QStringLiteral("ProgressBar1"), 1560, 0, 3135, 255);
    ProgressBar1->setTextVisible(false);

    Label3 = forms::TitleLabel(this, QStringLiteral("Label3"), Text(kGridTitle), 240, 600, 8175,
                               375, 14.25);

    MSFlexGrid1 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 240, 960, 8175, 4770);

    const int panelTops[] = {5880, 1560, 3000, 4440};
    for (int p = 0; p < 4; ++p) {
        Picture1[p] = forms::Place<forms::Panel>(this, QStringLiteral("Picture1(%1)").arg(p), 240,
                                                 panelTops[p], 8175, 1215);
        Picture1[p]->setBorder(false);
        Picture1[p]->setBackColor(forms::VbColor(kGrey));
    }
    BuildPanel(0, {0, 2, 4, 3, 5}, Text1, Combo1, Command1, kAddCaption, Command2);
    BuildPanel(1, {1, 6, 7, 8, 9}, Text2, Combo2, Command3, kQueryCaption, Command4);
    BuildPanel(2, {10, 11, 12, 13, 14}, Text3, Combo3, Command5, kModifyCaption, Command6);
    BuildPanel(3, {15, 16, 17, 18, 19}, Text4, Combo4, Command7, kDeleteCaption, Command8);

    // The query never looks at a score, and the delete panel only shows the chosen row.
    Text2[2]->setEnabled(false);
    Text4[1]->setEnabled(false);
    Text4[2]->setEnabled(false);
    for (forms::ComboBox* list : Combo4) list->setEnabled(false);

    QList<QWidget*> order(Option1.begin(), Option1.end());
    order << MSFlexGrid1;
    const std::array<std::array<forms::TextBox*, 3>*, 4> boxes = {&Text1, &Text2, &Text3, &Text4};
    const std::array<std::array<forms::ComboBox*, 3>*, 4> lists = {&Combo1, &Combo2, &Combo3,
                                                                   &Combo4};
    const std::array<std::pair<forms::PushButton*, forms::PushButton*>, 4> buttons = {
        {{Command1, Command2}, {Command3, Command4}, {Command5, Command6}, {Command7, Command8}}};
    for (int p = 0; p < 4; ++p) {
        order << (*boxes[p])[1] << (*lists[p])[0] << (*lists[p])[1] << (*lists[p])[2]
              << (*boxes[p])[2] << buttons[p].first << buttons[p].second;
    }
    forms::SetTabOrder(order);
}

void frmscoi::BuildPanel(int panel, const std::array<int, 5>& labels,
                         std::array<forms::TextBox*, 3>& boxes,
                         std::array<forms::ComboBox*, 3>& lists, forms::PushButton*& action,
                         const char* actionCaption, forms::PushButton*& cancel) {
    forms::Panel* parent = Picture1[panel];
    const char* captions[] = {kPeriodLabel, kClassLabel, kStudentLabel, kCourseLabel, kScoreLabel};
    const int lefts[] = {0, 1560, 3240, 4920, 6600};
    for (int slot = 0; slot < 5; ++slot) {
        forms::Label*& label = Label1[labels[slot]];
        label = forms::Place<forms::Label>(parent, QStringLiteral("Label1(%1)").arg(labels[slot]),
                                           lefts[slot], 0, 1335, 255, Text(captions[slot]));
        label->setTransparent(true);
    }
    const QString boxName = QStringLiteral("Text%1(%2)").arg(panel + 1);
    const int boxLefts[] = {0, 0, 6600};
    const int boxTops[] = {600, 240, 240};
    for (int b = 0; b < 3; ++b) {
        boxes[b] = forms::Place<forms::TextBox>(parent, boxName.arg(b), boxLefts[b], boxTops[b],
                                                1380, 300);
        boxes[b]->setBackColor(forms::VbColor(kHighlightText));
        boxes[b]->setMaxLength(b == 0 ? kKeyLength : kEntryLength);
    }
    boxes[0]->hide();
    const QString listName = QStringLiteral("Combo%1(%2)").arg(panel + 1);
    for (int l = 0; l < 3; ++l) {
        lists[l] =
            forms::Place<forms::ComboBox>(parent, listName.arg(l), lefts[l + 1], 240, 1455, 300);
    }
    action = forms::ActionButton(parent, QStringLiteral("Command%1").arg(2 * panel + 1),
                                 Text(actionCaption), 5280, 720, 1095, 375);
    cancel = forms::ActionButton(parent, QStringLiteral("Command%1").arg(2 * panel + 2),
                                 Text(kCancelCaption), 6840, 720, 1095, 375);
}

void frmscoi::ConnectHandlers() {
    for (int i = 0; i < 4; ++i) {
        connect(Option1[i], &forms::OptionButton::clicked, this,
                [this, i] { Handle([this, i] { SwitchMode(i); }); });
    }
    connect(Combo1[0], &forms::ComboBox::clicked, this,
            [this] { Handle([this] { PickAddClass(); }); });
    connect(Combo2[0], &forms::ComboBox::clicked, this,
            [this] { Handle([this] { PickQueryClass(); }); });
    connect(Combo3[0], &forms::ComboBox::clicked, this,
            [this] { Handle([this] { PickModifyClass(); }); });
    for (forms::TextBox* box : {Text1[2], Text3[2]}) {
        connect(box, &forms::TextBox::keyPress, this,
                [this, box](int& keyAscii) { FilterScoreKey(box, keyAscii); });
    }
    const std::pair<forms::PushButton*, void (frmscoi::*)()> actions[] = {
        {Command1, &frmscoi::AddScore},    {Command2, &frmscoi::CancelAdd},
        {Command3, &frmscoi::QueryScores}, {Command4, &frmscoi::ResetQueryPanel},
        {Command5, &frmscoi::ModifyScore}, {Command6, &frmscoi::EmptyModifyPanel},
        {Command7, &frmscoi::DeleteScore}, {Command8, &frmscoi::EmptyDeletePanel},
    };
    for (const auto& [button, action] : actions) {
        connect(button, &forms::PushButton::clicked, this,
                [this, action] { Handle([this, action] { (this->*action)(); }); });
    }
    connect(MSFlexGrid1, &forms::FlexGrid::clicked, this,
            [this] { Handle([this] { ChooseGridRow(); }); });
}

void frmscoi::load() {
    // Choosing the option from code runs the whole mode switch, its messages included.
    Option1[kQueryMode]->setValue(true);
    for (int p = 0; p < 4; ++p) Picture1[p]->setVisible(p == kQueryMode);
    for (int p = 1; p < 4; ++p) Picture1[p]->move(Picture1[0]->pos());
    SetUpGrid();
    Text1[0]->setText(shared::NewRowKey());
}

void frmscoi::SetUpGrid() {
    MSFlexGrid1->setCols(kGridCols);
    int col = 0;
    for (const char* header : kGridHeaders) MSFlexGrid1->setTextMatrix(0, col++, Text(header));
    MSFlexGrid1->setColWidth(0, 0);
    for (col = 1; col < kGridCols; ++col) MSFlexGrid1->setColWidth(col, kDataColWidth);
    MSFlexGrid1->setRows(1);
}

// ---- Statements --------------------------------------------------------------------------

void frmscoi::Handle(const std::function<void()>& work) {
    // A handler raised from inside another (a list picked from code) belongs to the outer one.
    forms::FailureNotice::Action action(failures_);
    work();
}

bool frmscoi::Read(const char* statement, const QStringList& values) {
    rs_ = data::RunQuery(Text(statement), values, status_);
    if (!rs_) {
        failures_.Report(status_);
        return false;
    }
    return !rs_->AtEnd();
}

// Empties the list and gives it the trimmed column of every row of the row set just read.
void frmscoi::FillList(forms::ComboBox* list, const QString& column, bool skipEmpty) {
    list->clear();
    for (; rs_ && !rs_->AtEnd(); rs_->MoveNext()) {
        const QString item = rs_->Fields(column).Trimmed();
        if (skipEmpty && item.isEmpty()) continue;
        list->addItem(item);
    }
}

// ---- Mode switch and lists -----------------------------------------------------------------

void frmscoi::SwitchMode(int mode) {
    setWindowTitle(Text(kCaption) + Text(kCaptionJoin) + Option1[mode]->text());
    for (forms::OptionButton* option : Option1) option->setBackColor(forms::VbColor(kOptionGrey));
    Option1[mode]->setBackColor(forms::VbColor(kWindowBackground));
    for (forms::Panel* panel : Picture1) panel->hide();
    Picture1[mode]->show();
    ReloadAddClasses(true);
    ReloadQueryClasses();
    EmptyModifyPanel();
    EmptyDeletePanel();
}

void frmscoi::ReloadAddClasses(bool tellWhenNone) {
    if (Read(kAllClasses)) {
        FillList(Combo1[0], QStringLiteral("class_NO"), false);
    } else if (tellWhenNone) {
        Hint(kNoClasses);
    }
}

void frmscoi::ReloadQueryClasses() {
    // Only classes that already have scores; with none, the list keeps what it offered.
    if (Read(kScoredClasses)) FillList(Combo2[0], QStringLiteral("score_Cla"), false);
}

void frmscoi::PickAddClass() {
    const QString chosen = Trim(Combo1[0]->text());
    if (Read(kStudentsOfClass, {chosen})) {
        FillList(Combo1[1], QStringLiteral("student_NO"), false);
    } else {
        Hint(kNoClasses);
    }
    if (Read(kCoursesOfClass, {chosen})) {
        FillList(Combo1[2], QStringLiteral("course_Name"), false);
    } else {
        Hint(kNoClasses);
    }
}

void frmscoi::PickQueryClass() {
    const QString chosen = Trim(Combo2[0]->text());
    if (Read(kScoredStudents, {chosen})) FillList(Combo2[1], QStringLiteral("score_Stu"), false);
    if (Read(kScoredCourses, {chosen})) FillList(Combo2[2], QStringLiteral("score_Cou"), false);
}

void frmscoi::PickModifyClass() {
    const QString chosen = Trim(Combo3[0]->text());
    if (Read(kStudentsOfClass, {chosen})) FillList(Combo3[1], QStringLiteral("student_NO"), true);
    if (Read(kCoursesOfClass, {chosen})) FillList(Combo3[2], QStringLiteral("course_Name"), true);
}

// A refused character locks the box, so it types nothing, and the box stays locked (Delete
// and pasting do nothing either) until a digit, Backspace or point unlocks it again.
void frmscoi::FilterScoreKey(forms::TextBox* box, int keyAscii) {
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    box->setLocked(!(digit || keyAscii == kBackspace || keyAscii == kPoint));
}

// ---- Add -----------------------------------------------------------------------------------

void frmscoi::AddScore() {
    const std::pair<QWidget*, const char*> checks[] = {
        {Text1[1], kPeriodMissing},  {Combo1[0], kClassMissing}, {Combo1[1], kStudentMissing},
        {Combo1[2], kCourseMissing}, {Text1[2], kScoreMissing},
    };
    const QString untrimmed[] = {Text1[1]->text(), Combo1[0]->text(), Combo1[1]->text(),
                                 Combo1[2]->text(), Text1[2]->text()};
    for (int c = 0; c < 5; ++c) {
        if (!untrimmed[c].isEmpty()) continue;
        Hint(checks[c].second);
        checks[c].first->setFocus();
        return;
    }
    const QString period = Trim(Text1[1]->text());
    const QString classNo = Trim(Combo1[0]->text());
    const QString student = Trim(Combo1[1]->text());
    const QString course = Trim(Combo1[2]->text());
    const QString score = Trim(Text1[2]->text());
    const bool taken = Read(kSameScore, {period, classNo, student, course});
    // A duplicate test that could not be made lets nothing in.
    if (!rs_) return;
    if (taken) {
        forms::MsgBox(Text(kDuplicate), Text(kWarningTitle));
        Text1[2]->setText({});
        Combo1[0]->setFocus();
        return;
    }
    if (!DrawFreeKey()) return;
    const QStringList row = {Trim(Text1[0]->text()), period, classNo, student, course, score};

    rs_ = data::RunQuery(Text(kAllScores), {}, status_);
    if (!rs_) {
        failures_.Report(status_);
        return;
    }
    rs_->AddNew();
    for (int col = 0; col < kGridCols; ++col) rs_->Fields(col).SetValue(row[col]);
    const bool saved = rs_->Update(status_);
    rs_->Close();
    if (!saved) {
        failures_.Report(status_);
        return;
    }
    Hint(kAdded);

    MSFlexGrid1->addRow(row);
    Text1[2]->setText({});
    Combo1[0]->clear();
    ReloadAddClasses(false);
    Combo1[1]->clear();
    Combo1[2]->clear();
    Text1[0]->setText(shared::NewRowKey());
    MSFlexGrid1->setTopRow(MSFlexGrid1->rows() - 1);
}

// Keys are drawn from the clock and a two-digit number, so two adds within one second can
// draw the same key; a key that already stands in the table is drawn again.
// False when the table could not be asked, and the key may still stand in it.
bool frmscoi::DrawFreeKey() {
    while (Read(kScoreByKey, {Trim(Text1[0]->text())})) Text1[0]->setText(shared::NewRowKey());
    return rs_ != nullptr;
}

void frmscoi::CancelAdd() {
    Text1[0]->setText(shared::NewRowKey());
    Text1[1]->setText({});
    Text1[2]->setText({});
    Combo1[0]->clear();
    ReloadAddClasses(false);
    Combo1[1]->clear();
    Combo1[2]->clear();
}

// ---- Query ---------------------------------------------------------------------------------

void frmscoi::QueryScores() {
    const QString given[] = {Text2[1]->text(), Combo2[0]->text(), Combo2[1]->text(),
                             Combo2[2]->text()};
    QStringList conditions;
    QStringList values;
    for (std::size_t c = 0; c < kCriteria.size(); ++c) {
        if (given[c].isEmpty()) continue;
        conditions << Text(kCriteria[c]);
        values << Trim(given[c]);
    }
    QString statement = Text(kAllScores);
    if (!conditions.isEmpty()) statement += Text(kWhere) + conditions.join(Text(kAnd));

    // The counting pass: the engine counts without the rows being read.
    rs_ = data::RunQuery(statement, values, status_);
    if (!rs_) failures_.Report(status_);
    const qint64 found = rs_ ? rs_->RecordCount() : 0;
    // Unlike the old 16-bit bar, an int holds the maximum of any result the grid can show.
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(static_cast<int>(qMin<qint64>(found + 1, INT_MAX)));
    ProgressBar1->show();

    rs_ = data::RunQuery(statement, values, status_);
    if (!rs_) failures_.Report(status_);
    MSFlexGrid1->hide();
    MSFlexGrid1->setRows(1);
    // The bar stands at the header row for the whole fill: it says "busy", not "how far".
    ProgressBar1->setValue(MSFlexGrid1->rows());
    forms::ShowPainted(Frame1);

    MSFlexGrid1->beginFill();
    if (rs_) {
        // A million scores: sized once, and copied as the bytes they are stored in.
        forms::FlexGridModel* grid = MSFlexGrid1->gridModel();
        grid->reserve(static_cast<int>(qMin<qint64>(rs_->RecordCount(), INT_MAX)),
                      rs_->TextBytes());
        shared::CopyRowsUtf8(*rs_, [grid](auto cells) { grid->addRow(cells); });
    }
    MSFlexGrid1->endFill();

    MSFlexGrid1->show();
    Frame1->hide();
    if (rs_) rs_->Close();
    ResetQueryPanel();
}

void frmscoi::ResetQueryPanel() {
    Text2[1]->setText({});
    ReloadQueryClasses();
    Combo2[1]->clear();
    Combo2[2]->clear();
    Text2[2]->setText({});
}

// ---- Modify and delete ---------------------------------------------------------------------

void frmscoi::ChooseGridRow() {
    const int r = MSFlexGrid1->row();
    if (r == 0) return;
    // A deleted row has no key any more; choosing it would write a score keyed "已删除".
    if (MSFlexGrid1->textMatrix(r, 0) == Text(kDeletedMark)) return;
    const auto cell = [this, r](int col) { return MSFlexGrid1->textMatrix(r, col); };

    Text3[0]->setText(cell(0));
    Text3[1]->setText(cell(1));
    Combo3[0]->clear();
    Combo3[0]->addItem(cell(2));
    Combo3[0]->setListIndex(0);
    // The row's class stays first and picked; every other class follows in table order.
    if (Read(kAllClasses)) {
        for (; !rs_->AtEnd(); rs_->MoveNext()) {
            const QString classNo = rs_->Fields(QStringLiteral("class_NO")).Trimmed();
            if (classNo != Combo3[0]->text()) Combo3[0]->addItem(classNo);
        }
    }
    Combo3[1]->clear();
    Combo3[1]->addItem(cell(3));
    Combo3[1]->setListIndex(0);
    Combo3[2]->clear();
    Combo3[2]->addItem(cell(4));
    Combo3[2]->setListIndex(0);
    Text3[2]->setText(cell(5));

    Text4[0]->setText(cell(0));
    Text4[1]->setText(cell(1));
    for (int l = 0; l < 3; ++l) {
        Combo4[l]->clear();
        Combo4[l]->addItem(cell(l + 2));
        Combo4[l]->setListIndex(0);
    }
    Text4[2]->setText(cell(5));
}

void frmscoi::ModifyScore() {
    if (Text3[0]->text().isEmpty()) {
        Hint(kChooseToModify);
        MSFlexGrid1->setFocus();
        return;
    }
    const std::pair<QWidget*, const char*> checks[] = {
        {Text3[1], kPeriodMissing},  {Combo3[0], kClassMissing}, {Combo3[1], kStudentMissing},
        {Combo3[2], kCourseMissing}, {Text3[2], kScoreMissing},
    };
    const QString untrimmed[] = {Text3[1]->text(), Combo3[0]->text(), Combo3[1]->text(),
                                 Combo3[2]->text(), Text3[2]->text()};
    for (int c = 0; c < 5; ++c) {
        if (!untrimmed[c].isEmpty()) continue;
        Hint(checks[c].second);
        checks[c].first->setFocus();
        return;
    }
    const QStringList row = {Trim(Text3[0]->text()),  Trim(Text3[1]->text()),
                             Trim(Combo3[0]->text()), Trim(Combo3[1]->text()),
                             Trim(Combo3[2]->text()), Trim(Text3[2]->text())};
    const bool taken = Read(kSameScoreElsewhere, {row[0], row[1], row[2], row[3], row[4]});
    // Without the check the row might take another row's four values: write nothing.
    if (!rs_) return;
    if (taken) {
        forms::MsgBox(Text(kDuplicate), Text(kWarningTitle));
        Text3[2]->setText({});
        Combo3[0]->setFocus();
        return;
    }

    // Delete and append stand or fall together: a failed append must not lose the old row.
    QString failure;
    {
        data::Transaction transaction;
        data::RunQuery(Text(kDeleteByKey), {row[0]}, status_);
        if (data::IsFailure(status_)) failure = status_;
        if (failure.isEmpty()) {
            rs_ = data::RunQuery(Text(kAllScores), {}, status_);
            if (!rs_) {
                failure = status_;
            } else {
                rs_->AddNew();
                for (int col = 0; col < kGridCols; ++col) rs_->Fields(col).SetValue(row[col]);
                if (!rs_->Update(status_)) failure = status_;
                rs_->Close();
            }
        }
        if (!transaction.Commit(status_) && failure.isEmpty()) failure = status_;
    }
    if (!failure.isEmpty()) {
        status_ = failure;
        failures_.Report(status_);
        return;
    }
    Hint(kModified);

    const int found = GridRowOfKey(Text3[0]->text());
    if (found > 0) {
        for (int col = 0; col < kGridCols; ++col) MSFlexGrid1->setTextMatrix(found, col, row[col]);
    }
    EmptyModifyPanel();
    if (found > 0) MSFlexGrid1->setTopRow(found);
}

void frmscoi::DeleteScore() {
    if (Text4[0]->text().isEmpty()) {
        Hint(kChooseToDelete);
        MSFlexGrid1->setFocus();
        return;
    }
    data::RunQuery(Text(kDeleteByKey), {Trim(Text4[0]->text())}, status_);
    if (data::IsFailure(status_)) {
        failures_.Report(status_);
        return;
    }
    Hint(kModified);
    const int found = GridRowOfKey(Text4[0]->text());
    if (found > 0) {
        for (int col = 0; col < kGridCols; ++col)
            MSFlexGrid1->setTextMatrix(found, col, Text(kDeletedMark));
    }
    EmptyDeletePanel();
}

void frmscoi::EmptyModifyPanel() {
    Text3[0]->setText({});
    Text3[1]->setText({});
    for (forms::ComboBox* list : Combo3) list->clear();
    Text3[2]->setText({});
}

void frmscoi::EmptyDeletePanel() {
    Text4[0]->setText({});
    Text4[1]->setText({});
    for (forms::ComboBox* list : Combo4) list->clear();
    Text4[2]->setText({});
}

// The last grid row holding the key: a key shown twice (an add after a query that listed
// it) is the lower row.
int frmscoi::GridRowOfKey(const QString& key) const {
    int found = 0;
    for (int r = 1; r < MSFlexGrid1->rows(); ++r) {
        if (MSFlexGrid1->textMatrix(r, 0) == key) found = r;
    }
    return found;
}

}  // namespace screens
