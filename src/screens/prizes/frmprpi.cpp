/*
 * Gives rewards and penalties to a student and takes them away, and keeps the list of kinds they
 * are chosen from. Typing a number in Text2 fills the grid with that student's awards; the two
 * arrow labels add an award, built from the date box and the kind selected in List1, or delete the
 * one in the current grid row. Both read the grid again after a successful write. The kinds
 * themselves are left to a CatalogueEditor, which is given List1, the two Text1 boxes and the two
 * buttons. Text3[0] is a hidden box that carries the key for the next award.
 */
#include "screens/prizes/frmprpi.h"

#include "base/text.h"
#include "forms/build.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/palette.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/recordrules.h"
#include "shared/rowkey.h"
#include "support/catalogue.h"
#include "support/fills.h"
#include "support/required.h"

namespace screens {

namespace {

constexpr auto kCaption = "奖惩信息->设  置";
constexpr auto kStudentNumberLabel = "输入学号进行查询添加";
constexpr auto kGiveArrow = "<-添加";
constexpr auto kRemoveArrow = "X删除X";
constexpr auto kDateLabel = "受到奖励或惩罚的时间";
constexpr auto kKindListTitle = "奖 惩 信 息 列 表";
constexpr auto kEditorFrame = "次块为奖惩信息列表添加和删除内容";
constexpr auto kAddCaption = "添  加";
constexpr auto kDeleteCaption = "删  除";

constexpr auto kKindAdded = "奖惩信息添加成功!";
constexpr auto kKindDeleted = "奖惩信息已经删除!";
constexpr auto kNoSuchStudent = "请确认此学号的学籍信息已存在!";

constexpr auto kAllKinds = "select * from prize_Form";
constexpr auto kKindByName = "select * from prize_Form where prize_Name=?";
constexpr auto kDeleteKind = "delete from prize_Form where prize_Name=?";
constexpr auto kAllAwards = "select * from prize_Stud";
constexpr auto kAwardsOfStudent = "select * from prize_Stud where prize_Stu=?";
constexpr auto kAwardByKey = "select * from prize_Stud where prize_No=?";
constexpr auto kDeleteAward = "delete from prize_Stud where prize_No=?";
constexpr auto kStudentByNumber = "select * from student_Form where student_NO=?";
constexpr auto kKindTable = "prize_Form";
constexpr auto kAwardTable = "prize_Stud";

// What the CatalogueEditor needs to work on the kinds: the table, its two fields, the statements
// to list, find and delete, and the messages for a taken name, an addition and a deletion.
constexpr support::CatalogueTexts kCatalogue = {
    kKindTable,   &shared::kPrizeName, &shared::kPrizeRemark,   kAllKinds,
    kKindByName,  kDeleteKind,         shared::kPrizeNameTaken, kKindAdded,
    kKindDeleted,
};

// Grid column of the award's key. The key is column 0 of prize_Stud, and the grid's empty first
// column moves it to 1.
constexpr int kKeyCol = 1;

QString Trimmed(const forms::TextBox* box) { return base::TrimBlanks(box->text()); }

}  // namespace

// The order matters: ConnectHandlers uses the controls that BuildControls creates and hands
// several of them to the CatalogueEditor.
frmprpi::frmprpi(QWidget* parent) : support::Screen({"frmprpi", kCaption, 9765, 5700}, parent) {
    BuildControls();
    ConnectHandlers();
}

frmprpi::~frmprpi() = default;

void frmprpi::BuildControls() {
    // The frames come first so that the controls they enclose lie on top of them.
    const int frameLefts[] = {240, 4680, 7200};
    const int frameWidths[] = {3615, 2415, 2415};
    for (int i = 0; i < 3; ++i) {
        // Only the third frame carries text; the first two are plain borders.
        Label7[i] = forms::PlainLabel(this, QStringLiteral("Label7(%1)").arg(i),
                                      i == 2 ? Text(kEditorFrame) : QString(), frameLefts[i], 360,
                                      frameWidths[i], 5175);
        Label7[i]->setBorder(true);
        Label7[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label7[i]->setWordWrap(true);
    }
    Label7[2]->setForeColor(forms::LayoutColor(forms::kWhite));

    Label1 = forms::PlainLabel(this, QStringLiteral("Label1"), Text(kStudentNumberLabel), 360, 480,
                               1935, 255);
    Text2 = forms::EntryBox(this, QStringLiteral("Text2"), 2280, 480, 1455, 300,
                            shared::kPrizeStudent.length);

    MSFlexGrid1 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 360, 840, 3405, 4575);

    const char* arrows[] = {kGiveArrow, kRemoveArrow};
    const int arrowTops[] = {2280, 3120};
    for (int i = 0; i < 2; ++i) {
        Label6[i] = forms::PlainLabel(this, QStringLiteral("Label6(%1)").arg(i), Text(arrows[i]),
                                      3840, arrowTops[i], 855, 255);
        // The arrows must be opaque, since PaintArrows shows hovering through their background
        // colour.
        Label6[i]->setTransparent(false);
        Label6[i]->setBackColor(forms::LayoutColor(forms::kSilver));
        Label6[i]->setFont(forms::LayoutFont(forms::kSong, 12));
    }

    // Never shown to the operator: it holds the key the next award will try first, set in
    // loadScreen and renewed after each award given.
    Text3[0] = forms::EntryBox(this, QStringLiteral("Text3(0)"), 4800, 0, 1500, 300, 14);
    Text3[0]->hide();
    Label3 =
        forms::PlainLabel(this, QStringLiteral("Label3"), Text(kDateLabel), 4800, 480, 2175, 255);
    Text3[1] = forms::EntryBox(this, QStringLiteral("Text3(1)"), 4800, 840, 2145, 300,
                               shared::kPrizeDate.length);

    Label2 = forms::TitleLabel(this, QStringLiteral("Label2"), Text(kKindListTitle), 4800, 1440,
                               2175, 375);
    List1 = forms::Place<forms::ListBox>(this, QStringLiteral("List1"), 4800, 1800, 2175, 3630);

    Label4 = forms::PlainLabel(this, QStringLiteral("Label4"), Text(shared::kPrizeName.caption),
                               7320, 1440, 1935, 255);
    Text1[0] = forms::EntryBox(this, QStringLiteral("Text1(0)"), 7320, 1680, 2145, 300,
                               shared::kPrizeName.length);
    Label5 = forms::PlainLabel(this, QStringLiteral("Label5"), Text(shared::kPrizeRemark.caption),
                               7320, 2280, 1935, 255);
    Text1[1] = forms::EntryBox(this, QStringLiteral("Text1(1)"), 7320, 2520, 2145, 1140,
                               shared::kPrizeRemark.length, forms::TextBox::Kind::MultiLine);

    Command1 = forms::ActionButton(this, QStringLiteral("Command1"), Text(kAddCaption), 8280, 4200,
                                   1095, 375);
    Command2 = forms::ActionButton(this, QStringLiteral("Command2"), Text(kDeleteCaption), 8280,
                                   5040, 1095, 375);

    forms::SetTabOrder(
        {MSFlexGrid1, List1, Text3[1], Command1, Command2, Text1[0], Text1[1], Text2});
}

void frmprpi::ConnectHandlers() {
    // Moving over the form or a frame resets the arrows. The frames need their own connection
    // because a label gets the mouse moves above it instead of the form.
    connect(this, &forms::Form::mouseMoved, this, [this] { PaintArrows(-1); });
    for (forms::Label* frame : Label7)
        connect(frame, &forms::Label::mouseMove, this, [this] { PaintArrows(-1); });
    for (int i = 0; i < 2; ++i)
        connect(Label6[i], &forms::Label::mouseMove, this, [this, i] { PaintArrows(i); });
    On(Label6[0], &forms::Label::clicked, [this] { GivePrize(); });
    On(Label6[1], &forms::Label::clicked, [this] { RemovePrize(); });
    // Runs on every change, so a partly typed number simply matches no awards until it is
    // complete.
    On(Text2, &forms::TextBox::changed, [this] { ReadStudentPrizes(); });
    // Built here because the controls it works on now exist; the list of kinds is first read by
    // Reload in loadScreen.
    catalogue_ = new support::CatalogueEditor(this, List1, Text1[0], Text1[1], Command1, Command2,
                                              kCatalogue);
}

// The two zero-width columns are the award's key and the student number. The key has to stay in
// the grid although it is not seen, because RemovePrize reads it from there.
void frmprpi::loadScreen() {
    support::PrepareGrid(MSFlexGrid1, {{nullptr, 300},
                                       {nullptr, 0},
                                       {nullptr, 0},
                                       {shared::kPrizeDate.caption, 1200},
                                       {shared::kPrizeKind.caption, 1200}});
    MSFlexGrid1->setFixedCols(1);
    // A key must be ready before the first award can be given.
    Text3[0]->setText(shared::NewRowKey());
    catalogue_->Reload();
    MSFlexGrid1->setFocus();
}

// The grid's first column stays empty; the award's columns follow it.
void frmprpi::ReadStudentPrizes() {
    std::unique_ptr<data::RowSet> awards = ReadRows(Text(kAwardsOfStudent), {Trimmed(Text2)});
    // Starting at column 1 puts prize_No in column 1, the student in 2, the date in 3 and the kind
    // in 4, matching the headings set in loadScreen.
    support::FillGrid(MSFlexGrid1, awards.get(), {.firstColumn = 1});
}

// Checks run in the order number entered, student exists, date entered, date well formed, kind
// chosen. The first that fails ends the attempt, so nothing is written until all have passed.
void frmprpi::GivePrize() {
    const QString number = Trimmed(Text2);
    if (!support::AllEntered({support::Asked(shared::kPrizeStudent, Text2->text(), Text2)})) return;
    // Three outcomes: no value when the read failed, false when the student is not in the
    // register, true when found. Testing only for true would report a failed read as an unknown
    // student.
    const std::optional<bool> known = Exists(Text(kStudentByNumber), {number});
    // A failed read has been told already; it says nothing about the student.
    if (!known) return;
    if (!*known) {
        support::Warn(kNoSuchStudent);
        Text2->setFocus();
        return;
    }
    if (!support::AllEntered({support::Asked(shared::kPrizeDate, Text3[1]->text(), Text3[1])}))
        return;
    const QString date = Trimmed(Text3[1]);
    // Comes after the check for an empty box, so a blank date gets the message for a missing
    // entry, not the one for a malformed date.
    if (!shared::OfForm(shared::kPrizeDate, date)) {
        support::Warn(shared::kPrizeDate.malformed);
        Text3[1]->setFocus();
        return;
    }
    // The index is below 0 while no kind is selected; List1's text is used further down only once
    // this has been ruled out.
    if (List1->listIndex() < 0) {
        support::Hint(shared::kPrizeKind.missing);
        List1->setFocus();
        return;
    }
    // The key was made when the previous one was used up; two awards given within one
    // second can draw the same one, so a key that is already taken is drawn again.
    std::optional<QString> key;
    // Finding the free key and adding the row belong to one Write. If no key is found, the lambda
    // gives false and AppendRow is not reached. The values follow the table's column order: key,
    // student, date, kind.
    const bool given = Write([&] {
        key = FreeKey(Text(kAwardByKey), Trimmed(Text3[0]));
        return key &&
               AppendRow(Text(kAwardTable), {*key, number, date, base::TrimBlanks(List1->text())});
    });
    // Kept even when the row could not be added, so the next attempt starts from the key last
    // found free.
    if (key) Text3[0]->setText(*key);
    if (!given) return;
    ReadStudentPrizes();
    // The old key now belongs to a stored award, so a new one is drawn for the next.
    Text3[0]->setText(shared::NewRowKey());
}

void frmprpi::RemovePrize() {
    const int row = MSFlexGrid1->row();
    // Row 0 holds the headings, so anything below 1 means there is no award to delete.
    if (row < 1) return;
    // Deleting by key removes just this award, even if the student has another of the same kind
    // and date. When the delete fails, the grid is left as it was.
    if (!RunAction(Text(kDeleteAward), {base::TrimBlanks(MSFlexGrid1->textMatrix(row, kKeyCol))}))
        return;
    ReadStudentPrizes();
}

// An index of 0 or 1 turns that arrow white; -1 turns both back to silver. Painting one does not
// reset the other, which relies on the mouse crossing the form between them: the first arrow ends
// at 2280 + 255 = 2535 and the second starts at 3120.
void frmprpi::PaintArrows(int hovered) {
    if (hovered >= 0) {
        Label6[hovered]->setBackColor(forms::LayoutColor(forms::kWhite));
        return;
    }
    for (forms::Label* arrow : Label6) arrow->setBackColor(forms::LayoutColor(forms::kSilver));
}

// Lists statements with a placeholder, including the two handed to the CatalogueEditor; kAllKinds
// is left out because it binds no value.
QStringList frmprpi::BoundStatements() {
    QStringList statements;
    for (const char* statement :
         {kKindByName, kDeleteKind, kAwardsOfStudent, kAwardByKey, kDeleteAward, kStudentByNumber})
        statements << Text(statement);
    return statements;
}

}  // namespace screens
