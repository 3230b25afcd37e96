#include "screens/scores/frmscoi.h"

#include <QProgressBar>

#include "base/text.h"
#include "data/dialect.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/optionbutton.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/celltext.h"
#include "shared/recordrules.h"
#include "shared/rowkey.h"
#include "support/fills.h"
#include "support/modes.h"
#include "support/queries.h"
#include "support/required.h"
#include "support/scorerules.h"

namespace screens {

namespace {

constexpr auto kCaption = "成绩信息";
constexpr std::array kModeCaptions = {"添 加", "查 询", "修 改", "删 除"};
constexpr auto kWaitNotice = "查询中 请稍后...";
constexpr auto kGridTitle = "           成    绩    信    息    列     表";
constexpr auto kAddCaption = "添  加";
constexpr auto kQueryCaption = "查  询";
constexpr auto kModifyCaption = "修  改";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kCancelCaption = "取  消";
constexpr auto kDeletedMark = "已删除";

constexpr auto kNoClasses = "请先进行班级设置!";
constexpr auto kAdded = "考试信息添加成功!";
constexpr auto kModified = "考试信息修改成功!";
constexpr auto kChooseToModify = "清选择要修改的纪录!";
constexpr auto kChooseToDelete = "清选择要删除的纪录!";

constexpr auto kAllClasses = "select * from class_Form";
// The distinct texts of a column: the server's collation also takes texts as one that the
// file tells apart (full-width forms, accents), so it groups by the file's rule as well.
// Each list comes in the order of its texts.
constexpr data::EngineStatement kScoredClasses{
    "select DISTINCT score_Cla from score_Form order by score_Cla",
    "select score_Cla from score_Form group by score_Cla, lower(score_Cla collate \"C\") "
    "order by score_Cla, lower(score_Cla collate \"C\")"};
constexpr auto kStudentsOfClass = "select * from student_Form where student_Cla=?";
constexpr auto kCoursesOfClass = "select * from class_Cour where class_NO=?";
constexpr data::EngineStatement kScoredStudents{
    "select DISTINCT score_Stu from score_Form where score_Cla=? order by score_Stu",
    "select score_Stu from score_Form where score_Cla=? group by score_Stu, lower(score_Stu "
    "collate \"C\") order by score_Stu, lower(score_Stu collate \"C\")"};
constexpr data::EngineStatement kScoredCourses{
    "select DISTINCT score_Cou from score_Form where score_Cla=? order by score_Cou",
    "select score_Cou from score_Form where score_Cla=? group by score_Cou, lower(score_Cou "
    "collate \"C\") order by score_Cou, lower(score_Cou collate \"C\")"};
constexpr auto kSameScore =
    "select * from score_Form where score_Per=? and score_Cla=? and score_Stu=? and score_Cou=?";
constexpr auto kSameScoreElsewhere =
    "select * from score_Form where score_NO<>? and score_Per=? and score_Cla=? and "
    "score_Stu=? and score_Cou=?";
constexpr auto kAllScores = "select * from score_Form";
// The query's conditions, in the order the criteria are applied; only their values vary.
constexpr std::array kCriteria = {"score_Per=?", "score_Cla=?", "score_Stu=?", "score_Cou=?"};
using Criteria = std::array<bool, kCriteria.size()>;

constexpr int kGridCols = 6;
constexpr int kDataColWidth = 1550;

constexpr int kAddMode = 0;
constexpr int kQueryMode = 1;
constexpr int kBackspace = 8;
constexpr int kPoint = 46;
constexpr int kKeyLength = 14;

QString Trim(const QString& text) { return base::TrimBlanks(text); }

using support::Hint;

// A score's columns after its row key, in their order: the period, the class, the student,
// the course and the score, as each panel labels them.
constexpr auto& kScore = shared::kScoreColumns;

}  // namespace

frmscoi::frmscoi(QWidget* parent) : support::Screen({"frmscoi", kCaption, 8655, 7260}, parent) {
    BuildControls();
    ConnectHandlers();
}

frmscoi::~frmscoi() = default;

void frmscoi::BuildControls() {
    int i = 0;
    for (const char* caption : kModeCaptions) {
        Option1[i] = forms::Place<forms::OptionButton>(this, QStringLiteral("Option1(%1)").arg(i),
                                                       240 + 840 * i, 0, 855, 255, Text(caption));
        Option1[i]->setBackColor(forms::LayoutColor(forms::kWindowBackground));
        forms::SetForeColor(Option1[i], forms::LayoutColor(forms::kWindowText));
        ++i;
    }

    Frame1 =
        forms::Place<forms::Frame>(this, QStringLiteral("Frame1"), 3720, 120, 4815, 375, QString());
    Frame1->setBorder(false);
    Frame1->setBackColor(forms::LayoutColor(forms::kLightGrey));
    Frame1->hide();

    Label4 = forms::Place<forms::Label>(Frame1, QStringLiteral("Label4"), 120, 0, 1575, 255,
                                        Text(kWaitNotice));
    Label4->setBackColor(forms::LayoutColor(forms::kLightGrey));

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
        Picture1[p]->setBackColor(forms::LayoutColor(forms::kLightGrey));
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

    modes_ = new support::ModeStrip(
        this, Text(kCaption), {Option1.begin(), Option1.end()}, {Picture1.begin(), Picture1.end()},
        forms::LayoutColor(forms::kSilver), forms::LayoutColor(forms::kWindowBackground));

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
    const int lefts[] = {0, 1560, 3240, 4920, 6600};
    for (int slot = 0; slot < 5; ++slot) {
        forms::Label*& label = Label1[labels[slot]];
        label = forms::Place<forms::Label>(parent, QStringLiteral("Label1(%1)").arg(labels[slot]),
                                           lefts[slot], 0, 1335, 255, Text(kScore[slot]->caption));
        label->setTransparent(true);
    }
    const QString boxName = QStringLiteral("Text%1(%2)").arg(panel + 1);
    const int boxLefts[] = {0, 0, 6600};
    const int boxTops[] = {600, 240, 240};
    for (int b = 0; b < 3; ++b) {
        boxes[b] = forms::Place<forms::TextBox>(parent, boxName.arg(b), boxLefts[b], boxTops[b],
                                                1380, 300);
        boxes[b]->setBackColor(forms::LayoutColor(forms::kHighlightText));
    }
    boxes[0]->setMaxLength(kKeyLength);
    support::FitBox(boxes[1], shared::kScorePeriod);
    support::FitBox(boxes[2], shared::kScoreValue);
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
    On(modes_, &support::ModeStrip::clicked, [this] { SwitchMode(); });
    On(Combo1[0], &forms::ComboBox::clicked, [this] { PickAddClass(); });
    On(Combo2[0], &forms::ComboBox::clicked, [this] { PickQueryClass(); });
    On(Combo3[0], &forms::ComboBox::clicked, [this] { PickModifyClass(); });
    for (forms::TextBox* box : {Text1[2], Text3[2]}) {
        connect(box, &forms::TextBox::keyPress, this,
                [this, box](int& keyAscii) { FilterScoreKey(box, keyAscii); });
        // Keys meet the filter above; pasted, dropped and input-method text meets the same
        // characters in the box itself (BuildPanel gave it the score's rule).
    }
    const std::pair<forms::PushButton*, void (frmscoi::*)()> actions[] = {
        {Command1, &frmscoi::AddScore},    {Command2, &frmscoi::CancelAdd},
        {Command3, &frmscoi::QueryScores}, {Command4, &frmscoi::ResetQueryPanel},
        {Command5, &frmscoi::ModifyScore}, {Command6, &frmscoi::EmptyModifyPanel},
        {Command7, &frmscoi::DeleteScore}, {Command8, &frmscoi::EmptyDeletePanel},
    };
    // The pair is taken apart by hand: a lambda may not capture a structured binding in
    // every compiler the project builds with (clang before 16).
    for (const auto& entry : actions)
        On(entry.first, &forms::PushButton::clicked,
           [this, action = entry.second] { (this->*action)(); });
    On(MSFlexGrid1, &forms::FlexGrid::clicked, [this] { ChooseGridRow(); });
}

void frmscoi::loadScreen() {
    // Choosing the option from code runs the whole mode switch, its messages included.
    Option1[kQueryMode]->setValue(true);
    modes_->StackPanels();
    SetUpGrid();
    Text1[0]->setText(shared::NewRowKey());
}

void frmscoi::SetUpGrid() {
    support::PrepareGrid(MSFlexGrid1, {{nullptr, 0},
                                       {kScore[0]->caption, kDataColWidth},
                                       {kScore[1]->caption, kDataColWidth},
                                       {kScore[2]->caption, kDataColWidth},
                                       {kScore[3]->caption, kDataColWidth},
                                       {kScore[4]->caption, kDataColWidth, true}});
}

std::unique_ptr<data::RowSet> frmscoi::ReadSome(const QString& statement,
                                                const QStringList& values) {
    std::unique_ptr<data::RowSet> rows = ReadRows(statement, values);
    if (rows && rows->AtEnd()) rows.reset();
    return rows;
}

// ---- Mode switch and lists -----------------------------------------------------------------

void frmscoi::SwitchMode() {
    ReloadAddClasses(true);
    ReloadQueryClasses();
    EmptyModifyPanel();
    EmptyDeletePanel();
}

void frmscoi::ReloadAddClasses(bool tellWhenNone) {
    if (auto classes = ReadSome(Text(kAllClasses))) {
        support::FillList(Combo1[0], classes.get(), QStringLiteral("class_NO"));
    } else if (tellWhenNone) {
        Hint(kNoClasses);
    }
}

void frmscoi::ReloadQueryClasses() {
    // Only classes that already have scores; with none, the list keeps what it offered.
    if (auto classes = ReadSome(data::ForEngine(kScoredClasses)))
        support::FillList(Combo2[0], classes.get(), QStringLiteral("score_Cla"));
}

void frmscoi::PickAddClass() {
    const QString chosen = Trim(Combo1[0]->text());
    if (auto students = ReadSome(Text(kStudentsOfClass), {chosen})) {
        support::FillList(Combo1[1], students.get(), QStringLiteral("student_NO"));
    } else {
        Hint(kNoClasses);
    }
    if (auto courses = ReadSome(Text(kCoursesOfClass), {chosen})) {
        support::FillList(Combo1[2], courses.get(), QStringLiteral("course_Name"));
    } else {
        Hint(kNoClasses);
    }
}

void frmscoi::PickQueryClass() {
    const QString chosen = Trim(Combo2[0]->text());
    if (auto students = ReadSome(data::ForEngine(kScoredStudents), {chosen}))
        support::FillList(Combo2[1], students.get(), QStringLiteral("score_Stu"));
    if (auto courses = ReadSome(data::ForEngine(kScoredCourses), {chosen}))
        support::FillList(Combo2[2], courses.get(), QStringLiteral("score_Cou"));
}

void frmscoi::PickModifyClass() {
    const QString chosen = Trim(Combo3[0]->text());
    if (auto students = ReadSome(Text(kStudentsOfClass), {chosen}))
        support::FillList(Combo3[1], students.get(), QStringLiteral("student_NO"), true);
    if (auto courses = ReadSome(Text(kCoursesOfClass), {chosen}))
        support::FillList(Combo3[2], courses.get(), QStringLiteral("course_Name"), true);
}

// A refused character locks the box, so it types nothing, and the box stays locked (Delete
// and pasting do nothing either) until a digit, Backspace or point unlocks it again.
void frmscoi::FilterScoreKey(forms::TextBox* box, int keyAscii) {
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    box->setLocked(!(digit || keyAscii == kBackspace || keyAscii == kPoint));
}

// ---- Add -----------------------------------------------------------------------------------

bool frmscoi::ScoreEntered(const std::array<forms::TextBox*, 3>& boxes,
                           const std::array<forms::ComboBox*, 3>& lists) {
    return support::AllEntered({support::Asked(shared::kScorePeriod, boxes[1]->text(), boxes[1]),
                                support::Asked(shared::kScoreClass, lists[0]->text(), lists[0]),
                                support::Asked(shared::kScoreStudent, lists[1]->text(), lists[1]),
                                support::Asked(shared::kScoreCourse, lists[2]->text(), lists[2]),
                                support::Asked(shared::kScoreValue, boxes[2]->text(), boxes[2])});
}

void frmscoi::AddScore() {
    if (!ScoreEntered(Text1, Combo1)) return;
    const QString period = Trim(Text1[1]->text());
    const QString classNo = Trim(Combo1[0]->text());
    const QString student = Trim(Combo1[1]->text());
    const QString course = Trim(Combo1[2]->text());
    const QString score = Trim(Text1[2]->text());
    QStringList row;
    bool taken = false;
    std::optional<QString> key;
    // The duplicate test, the key and the append are one step for every other writer.
    const bool added = Write([&] {
        key.reset();
        const std::optional<bool> found =
            Exists(Text(kSameScore), {period, classNo, student, course});
        // A duplicate test that could not be made lets nothing in.
        taken = found.value_or(false);
        if (!found || taken) return false;
        // Keys are drawn from the clock and a two-digit number, so two adds within one second
        // can draw the same key; a key that already stands in the table is drawn again.
        key = FreeKey(Text(support::kScoreByKey), Trim(Text1[0]->text()));
        if (!key) return false;
        row = {*key, period, classNo, student, course, score};
        return AppendRow(Text(support::kScoreTable), {row.begin(), row.end()});
    });
    if (taken) {
        support::Warn(shared::kScoreTaken);
        Text1[2]->setText({});
        Combo1[0]->setFocus();
        return;
    }
    if (key) Text1[0]->setText(*key);
    if (!added) return;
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
    Criteria used{};
    QStringList values;
    for (std::size_t c = 0; c < kCriteria.size(); ++c) {
        used[c] = !given[c].isEmpty();
        if (used[c]) values << Trim(given[c]);
    }
    const QString statement = support::Narrowed(kAllScores, kCriteria, used);

    QueryIntoGrid(MSFlexGrid1, statement, values,
                  {.progressPanel = Frame1, .progressBar = ProgressBar1});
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
    QStringList cells;
    for (int col = 0; col < kGridCols; ++col) cells << MSFlexGrid1->textMatrix(r, col);
    ChooseRow(cells);
}

// Copies a score's six texts into both panels; a modify then rests on them.
void frmscoi::ChooseRow(const QStringList& cells) {
    const auto cell = [&cells](int col) { return cells.at(col); };
    loadedScore_ = support::LoadedRow::Texts(cells);

    Text3[0]->setText(cell(0));
    Text3[1]->setText(cell(1));
    Combo3[0]->clear();
    Combo3[0]->addItem(cell(2));
    Combo3[0]->setListIndex(0);
    // The row's class stays first and picked; every other class follows in table order.
    if (auto classes = ReadSome(Text(kAllClasses))) {
        for (; !classes->AtEnd(); classes->MoveNext()) {
            const QString classNo = classes->Fields(QStringLiteral("class_NO")).Trimmed();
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
    if (!ScoreEntered(Text3, Combo3)) return;
    const QStringList row = {Trim(Text3[0]->text()),  Trim(Text3[1]->text()),
                             Trim(Combo3[0]->text()), Trim(Combo3[1]->text()),
                             Trim(Combo3[2]->text()), Trim(Text3[2]->text())};
    support::ModifyOutcome modified = support::ModifyOutcome::Failed;
    bool taken = false;
    // The conflict test and the delete-then-append are one step for every other writer.
    const bool kept = Write([&] {
        modified = support::ModifyOutcome::Failed;
        const std::optional<bool> found =
            Exists(Text(kSameScoreElsewhere), {row[0], row[1], row[2], row[3], row[4]});
        // Without the check the row might take another row's four values: write nothing.
        taken = found.value_or(false);
        if (!found || taken) return false;
        // Delete and append stand or fall together: a failed append must not lose the old row,
        // and a score another desk deleted since it was picked is not written back.
        // Nor is it written over a change another desk saved since it was picked.
        modified = ModifyRows(Text(support::kScoreByKey), {row[0]}, loadedScore_,
                              Text(support::kDeleteScoreByKey), {row[0]},
                              Text(support::kScoreTable), {row.begin(), row.end()});
        return modified == support::ModifyOutcome::Modified;
    });
    if (taken) {
        support::Warn(shared::kScoreTaken);
        Text3[2]->setText({});
        Combo3[0]->setFocus();
        return;
    }
    // A modify whose commit failed has been told as a failure.
    if (!kept && modified == support::ModifyOutcome::Modified) return;
    // Told once the transaction has ended, so no write lock is held while the box is open.
    if (modified == support::ModifyOutcome::Gone) support::Warn(support::kModifiedRowGone);
    if (modified == support::ModifyOutcome::Changed) {
        ShowScoreAsItStands(row[0]);
        support::Warn(support::kModifiedRowChanged);
    }
    if (modified != support::ModifyOutcome::Modified) return;
    Hint(kModified);

    const int found = GridRowOfKey(Text3[0]->text());
    if (found > 0) {
        for (int col = 0; col < kGridCols; ++col) MSFlexGrid1->setTextMatrix(found, col, row[col]);
    }
    EmptyModifyPanel();
    if (found > 0) MSFlexGrid1->setTopRow(found);
}

// After a refused modify: the grid's row of the score and both panels show it as another desk
// left it, so that the operator decides again on what is really there.
void frmscoi::ShowScoreAsItStands(const QString& key) {
    std::unique_ptr<data::RowSet> stored = ReadSome(Text(support::kScoreByKey), {key});
    if (!stored) return;
    QStringList cells;
    for (int col = 0; col < kGridCols; ++col) cells << shared::CellText(stored->Fields(col));
    stored->Close();
    const int found = GridRowOfKey(Text3[0]->text());
    if (found > 0) {
        for (int col = 0; col < kGridCols; ++col)
            MSFlexGrid1->setTextMatrix(found, col, cells[col]);
    }
    ChooseRow(cells);
}

void frmscoi::DeleteScore() {
    if (Text4[0]->text().isEmpty()) {
        Hint(kChooseToDelete);
        MSFlexGrid1->setFocus();
        return;
    }
    if (!RunAction(Text(support::kDeleteScoreByKey), {Trim(Text4[0]->text())})) return;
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

QStringList frmscoi::BoundStatements() {
    QStringList statements;
    for (const char* statement :
         {kStudentsOfClass, kCoursesOfClass, kSameScore, kSameScoreElsewhere, support::kScoreByKey,
          support::kDeleteScoreByKey})
        statements << Text(statement);
    for (const data::EngineStatement& statement : {kScoredStudents, kScoredCourses})
        statements << data::ForEngine(statement);
    statements << support::EveryNarrowing(kAllScores, kCriteria);
    return statements;
}

}  // namespace screens
