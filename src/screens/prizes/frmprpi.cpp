#include "screens/prizes/frmprpi.h"

#include "core/forms/build.h"
#include "core/forms/grid.h"
#include "core/forms/keyboard.h"
#include "core/forms/label.h"
#include "core/forms/listbox.h"
#include "core/forms/messagebox.h"
#include "core/forms/pushbutton.h"
#include "core/forms/textbox.h"
#include "core/forms/units.h"
#include "data/runquery.h"
#include "shared/celltext.h"
#include "shared/dates.h"
#include "shared/rowkey.h"
#include "shared/text.h"

namespace screens {

namespace {

constexpr auto kCaption = "奖惩信息->设  置";
constexpr auto kStudentNumberLabel = "输入学号进行查询添加";
constexpr auto kGiveArrow = "<-添加";
constexpr auto kRemoveArrow = "X删除X";
constexpr auto kDateLabel = "受到奖励或惩罚的时间";
constexpr auto kKindListTitle = "奖 惩 信 息 列 表";
constexpr auto kEditorFrame = "次块为奖惩信息列表添加和删除内容";
constexpr auto kKindNameLabel = "奖惩名称";
constexpr auto kNoteLabel = "备注信息";
constexpr auto kAddCaption = "添  加";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kDateHeader = "奖惩日期";
constexpr auto kKindHeader = "奖惩名称";

constexpr auto kHintTitle = "提示";
constexpr auto kWarningTitle = "警告";
constexpr auto kKindNameMissing = " 奖惩名称不能为空!";
constexpr auto kKindNameExists = "此奖惩名称已经存在!";
constexpr auto kKindAdded = "奖惩信息添加成功!";
constexpr auto kKindDeleted = "奖惩信息已经删除!";
constexpr auto kNumberMissing = " 请输入学号!";
constexpr auto kNoSuchStudent = "请确认此学号的学籍信息已存在!";
constexpr auto kDateMissing = " 请输入奖惩日期!";
constexpr auto kNotADate = "奖惩日期应为日期格式(yyyy-mm-dd)!";
constexpr auto kKindMissing = " 请选择奖惩名称!";

constexpr auto kAllKinds = "select * from prize_Form";
constexpr auto kKindByName = "select * from prize_Form where prize_Name=?";
constexpr auto kDeleteKind = "delete from prize_Form where prize_Name=?";
constexpr auto kAllAwards = "select * from prize_Stud";
constexpr auto kAwardsOfStudent = "select * from prize_Stud where prize_Stu=?";
constexpr auto kAwardByKey = "select * from prize_Stud where prize_No=?";
constexpr auto kDeleteAward = "delete from prize_Stud where prize_No=?";
constexpr auto kStudentByNumber = "select * from student_Form where student_NO=?";

constexpr quint32 kGrey = 0x00E0E0E0;
constexpr quint32 kArrowGrey = 0x00C0C0C0;
constexpr quint32 kWhite = 0x00FFFFFF;
constexpr quint32 kBoxBack = 0x8000000E;

constexpr int kGridCols = 5;
constexpr int kKeyCol = 1;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString Trimmed(const forms::TextBox* box) { return shared::TrimBlanks(box->text()); }

forms::Label* NewLabel(QWidget* parent, const QString& name, const char* caption, int left, int top,
                       int width, int height) {
    auto* label = forms::Place<forms::Label>(parent, name, left, top, width, height,
                                             caption ? Text(caption) : QString());
    label->setTransparent(true);
    return label;
}

forms::TextBox* NewBox(QWidget* parent, const QString& name, forms::TextBox::Kind kind,
                       int maxLength, int left, int top, int width, int height) {
    auto* box = forms::Place<forms::TextBox>(parent, name, left, top, width, height, kind);
    box->setMaxLength(maxLength);
    box->setBackColor(forms::VbColor(kBoxBack));
    return box;
}

}  // namespace

frmprpi::frmprpi(QWidget* parent) : forms::Form(parent) {
    setObjectName(QStringLiteral("frmprpi"));
    setWindowTitle(Text(kCaption));
    setClientSize(9765, 5700);
    setBackColor(forms::VbColor(kGrey));
    BuildControls();
    ConnectHandlers();
}

frmprpi::~frmprpi() = default;

void frmprpi::BuildControls() {
    // The frames come first so that the controls they enclose lie on top of them.
    const int frameLefts[] = {240, 4680, 7200};
    const int frameWidths[] = {3615, 2415, 2415};
    for (int i = 0; i < 3; ++i) {
        Label7[i] =
            NewLabel(this, QStringLiteral("Label7(%1)").arg(i), i == 2 ? kEditorFrame : nullptr,
                     frameLefts[i], 360, frameWidths[i], 5175);
        Label7[i]->setBorder(true);
        Label7[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label7[i]->setWordWrap(true);
    }
    Label7[2]->setForeColor(forms::VbColor(kWhite));

    Label1 = NewLabel(this, QStringLiteral("Label1"), kStudentNumberLabel, 360, 480, 1935, 255);
    Text2 = NewBox(this, QStringLiteral("Text2"), forms::TextBox::Kind::SingleLine, 10, 2280, 480,
                   1455, 300);

    MSFlexGrid1 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 360, 840, 3405, 4575);

    const char* arrows[] = {kGiveArrow, kRemoveArrow};
    const int arrowTops[] = {2280, 3120};
    for (int i = 0; i < 2; ++i) {
        Label6[i] = NewLabel(this, QStringLiteral("Label6(%1)").arg(i), arrows[i], 3840,
                             arrowTops[i], 855, 255);
        Label6[i]->setTransparent(false);
        Label6[i]->setBackColor(forms::VbColor(kArrowGrey));
        Label6[i]->setFont(forms::VbFont(QStringLiteral("宋体"), 12));
    }

    Text3[0] = NewBox(this, QStringLiteral("Text3(0)"), forms::TextBox::Kind::SingleLine, 14, 4800,
                      0, 1500, 300);
    Text3[0]->hide();
    Label3 = NewLabel(this, QStringLiteral("Label3"), kDateLabel, 4800, 480, 2175, 255);
    Text3[1] = NewBox(this, QStringLiteral("Text3(1)"), forms::TextBox::Kind::SingleLine, 10, 4800,
                      840, 2145, 300);

    Label2 = forms::TitleLabel(this, QStringLiteral("Label2"), Text(kKindListTitle), 4800, 1440,
                               2175, 375);
    List1 = forms::Place<forms::ListBox>(this, QStringLiteral("List1"), 4800, 1800, 2175, 3630);

    Label4 = NewLabel(this, QStringLiteral("Label4"), kKindNameLabel, 7320, 1440, 1935, 255);
    Text1[0] = NewBox(this, QStringLiteral("Text1(0)"), forms::TextBox::Kind::SingleLine, 10, 7320,
                      1680, 2145, 300);
    Label5 = NewLabel(this, QStringLiteral("Label5"), kNoteLabel, 7320, 2280, 1935, 255);
    Text1[1] = NewBox(this, QStringLiteral("Text1(1)"), forms::TextBox::Kind::MultiLine, 30, 7320,
                      2520, 2145, 1140);

    Command1 = forms::ActionButton(this, QStringLiteral("Command1"), Text(kAddCaption), 8280, 4200,
                                   1095, 375);
    Command2 = forms::ActionButton(this, QStringLiteral("Command2"), Text(kDeleteCaption), 8280,
                                   5040, 1095, 375);

    forms::SetTabOrder(
        {MSFlexGrid1, List1, Text3[1], Command1, Command2, Text1[0], Text1[1], Text2});
}

void frmprpi::ConnectHandlers() {
    connect(this, &forms::Form::mouseMoved, this, [this] { PaintArrows(-1); });
    for (forms::Label* frame : Label7)
        connect(frame, &forms::Label::mouseMove, this, [this] { PaintArrows(-1); });
    for (int i = 0; i < 2; ++i)
        connect(Label6[i], &forms::Label::mouseMove, this, [this, i] { PaintArrows(i); });
    connect(Label6[0], &forms::Label::clicked, this, [this] { Act([this] { GivePrize(); }); });
    connect(Label6[1], &forms::Label::clicked, this, [this] { Act([this] { RemovePrize(); }); });
    connect(Text2, &forms::TextBox::changed, this,
            [this] { Act([this] { ReadStudentPrizes(); }); });
    connect(Text1[0], &forms::TextBox::changed, this, [this] { Act([this] { LookUpNote(); }); });
    connect(Command1, &forms::PushButton::clicked, this,
            [this] { Act([this] { AddPrizeKind(); }); });
    connect(Command2, &forms::PushButton::clicked, this,
            [this] { Act([this] { DeletePrizeKind(); }); });
}

void frmprpi::load() {
    MSFlexGrid1->setCols(kGridCols);
    MSFlexGrid1->setFixedCols(1);
    const int widths[kGridCols] = {300, 0, 0, 1200, 1200};
    for (int col = 0; col < kGridCols; ++col) MSFlexGrid1->setColWidth(col, widths[col]);
    MSFlexGrid1->setTextMatrix(0, 3, Text(kDateHeader));
    MSFlexGrid1->setTextMatrix(0, 4, Text(kKindHeader));
    MSFlexGrid1->setRows(1);
    Text3[0]->setText(shared::NewRowKey());
    Act([this] { LoadPrizeKinds(); });
    MSFlexGrid1->setFocus();
}

void frmprpi::Act(const std::function<void()>& body) {
    forms::FailureNotice::Action action(failures_);
    body();
}

bool frmprpi::Read(const QString& statement, const QStringList& values) {
    rs_ = data::RunQuery(statement, values, status_);
    if (!rs_) failures_.Report(status_);
    return rs_ != nullptr;
}

bool frmprpi::Found() { return rs_ && !rs_->AtEnd(); }

bool frmprpi::AppendRow(const QString& statement, const QStringList& values) {
    rs_ = data::RunQuery(statement, {}, status_);
    if (!rs_) {
        failures_.Report(status_);
        return false;
    }
    rs_->AddNew();
    for (int i = 0; i < values.size(); ++i) rs_->Fields(i).SetValue(values.at(i));
    const bool saved = rs_->Update(status_);
    rs_->Close();
    if (!saved) failures_.Report(status_);
    return saved;
}

bool frmprpi::RunAction(const QString& statement, const QStringList& values) {
    rs_ = data::RunQuery(statement, values, status_);
    if (data::IsFailure(status_)) {
        failures_.Report(status_);
        return false;
    }
    return true;
}

void frmprpi::LoadPrizeKinds() {
    Read(Text(kAllKinds), {});
    List1->clear();
    for (; Found(); rs_->MoveNext())
        List1->addItem(rs_->Fields(QStringLiteral("prize_Name")).Trimmed());
    if (rs_) rs_->Close();
}

void frmprpi::ReadStudentPrizes() {
    Read(Text(kAwardsOfStudent), {Trimmed(Text2)});
    ShowStudentPrizes();
}

void frmprpi::ShowStudentPrizes() {
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->beginFill();
    for (; Found(); rs_->MoveNext()) {
        QStringList cells;
        cells.resize(MSFlexGrid1->cols());
        for (int k = 0; k < rs_->FieldCount() && k + 1 < cells.size(); ++k)
            cells[k + 1] = shared::CellText(rs_->Fields(k));
        MSFlexGrid1->addRow(cells);
    }
    MSFlexGrid1->endFill();
    if (rs_) rs_->Close();
}

void frmprpi::LookUpNote() {
    Read(Text(kKindByName), {Trimmed(Text1[0])});
    if (Found()) {
        Text1[1]->setText(rs_->Fields(QStringLiteral("prize_Rem")).Text());
        Text1[1]->setLocked(true);
    } else {
        Text1[1]->setText({});
        Text1[1]->setLocked(false);
    }
}

void frmprpi::AddPrizeKind() {
    if (Text1[0]->text().isEmpty()) {
        forms::MsgBox(Text(kKindNameMissing), Text(kHintTitle));
        Text1[0]->setFocus();
        return;
    }
    // Without the answer to "does it exist" nothing is written: a duplicate could slip in.
    if (!Read(Text(kKindByName), {Trimmed(Text1[0])})) return;
    if (Found()) {
        forms::MsgBox(Text(kKindNameExists), Text(kWarningTitle));
        Text1[0]->setFocus();
        return;
    }
    rs_->Close();
    if (!AppendRow(Text(kAllKinds), {Trimmed(Text1[0]), Trimmed(Text1[1])})) return;
    Text1[0]->setText({});
    Text1[1]->setText({});
    forms::MsgBox(Text(kKindAdded), Text(kHintTitle));
    LoadPrizeKinds();
}

void frmprpi::DeletePrizeKind() {
    // A kind stored under blanks alone lists as an empty line; it counts as nothing chosen.
    if (List1->text().isEmpty()) return;
    // A failed delete is told instead of the done message; the list shows the table either way.
    if (RunAction(Text(kDeleteKind), {shared::TrimBlanks(List1->text())}))
        forms::MsgBox(Text(kKindDeleted), Text(kHintTitle));
    LoadPrizeKinds();
}

void frmprpi::GivePrize() {
    if (Text2->text().isEmpty()) {
        forms::MsgBox(Text(kNumberMissing), Text(kHintTitle));
        Text2->setFocus();
        return;
    }
    const QString number = Trimmed(Text2);
    // A failed read has been told already; it says nothing about the student.
    if (!Read(Text(kStudentByNumber), {number})) return;
    if (!Found()) {
        forms::MsgBox(Text(kNoSuchStudent), Text(kWarningTitle));
        Text2->setFocus();
        return;
    }
    rs_->Close();
    if (Text3[1]->text().isEmpty()) {
        forms::MsgBox(Text(kDateMissing), Text(kHintTitle));
        Text3[1]->setFocus();
        return;
    }
    const QString date = Trimmed(Text3[1]);
    if (!shared::IsDate(date)) {
        forms::MsgBox(Text(kNotADate), Text(kWarningTitle));
        Text3[1]->setFocus();
        return;
    }
    if (List1->listIndex() < 0) {
        forms::MsgBox(Text(kKindMissing), Text(kHintTitle));
        List1->setFocus();
        return;
    }
    // The key was made when the previous one was used up; two awards given within one second
    // can draw the same one, so a key that is already taken is drawn again.
    for (;;) {
        if (!Read(Text(kAwardByKey), {Trimmed(Text3[0])})) return;
        if (!Found()) break;
        Text3[0]->setText(shared::NewRowKey());
    }
    rs_->Close();
    if (!AppendRow(Text(kAllAwards),
                   {Trimmed(Text3[0]), number, date, shared::TrimBlanks(List1->text())}))
        return;
    ReadStudentPrizes();
    Text3[0]->setText(shared::NewRowKey());
}

void frmprpi::RemovePrize() {
    const int row = MSFlexGrid1->row();
    if (row < 1) return;
    if (!RunAction(Text(kDeleteAward), {shared::TrimBlanks(MSFlexGrid1->textMatrix(row, kKeyCol))}))
        return;
    ReadStudentPrizes();
}

void frmprpi::PaintArrows(int hovered) {
    if (hovered >= 0) {
        Label6[hovered]->setBackColor(forms::VbColor(kWhite));
        return;
    }
    for (forms::Label* arrow : Label6) arrow->setBackColor(forms::VbColor(kArrowGrey));
}

}  // namespace screens
