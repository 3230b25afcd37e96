#include "screens/classes/frmclai.h"

#include "core/forms/build.h"
#include "core/forms/failures.h"
#include "core/forms/grid.h"
#include "core/forms/keyboard.h"
#include "core/forms/label.h"
#include "core/forms/messagebox.h"
#include "core/forms/panel.h"
#include "core/forms/pushbutton.h"
#include "core/forms/tabs.h"
#include "core/forms/textbox.h"
#include "core/forms/units.h"
#include "data/runquery.h"
#include "data/transaction.h"
#include "shared/celltext.h"
#include "shared/text.h"

namespace screens {

namespace {

constexpr auto kTitle = "班级信息";
constexpr auto kGridTitle = "        班    级    信    息    列    表";
constexpr auto kAddTab = "  添   加";
constexpr auto kModifyTab = "  修   改";
constexpr auto kDeleteTab = "  删   除";
constexpr auto kNumberLabel = "班级编号";
constexpr auto kNameLabel = "班级名称";
constexpr auto kTeacherLabel = "导员姓名";
constexpr auto kRemarkLabel = "备注信息";
constexpr auto kAddCaption = "添  加";
constexpr auto kModifyCaption = "修  改";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kCancelCaption = "取  消";

constexpr auto kNumberEmpty = "班级编号不能为空!";
constexpr auto kNameEmpty = "班级名称不能为空!";
constexpr auto kTeacherEmpty = "导员姓名不能为空!";
constexpr auto kNumberExists = "此班级编号已存在!";
constexpr auto kAdded = "班级信息添加成功!";
constexpr auto kModified = "班级信息修改成功!";
constexpr auto kDeleted = "班级信息以经删除!";
constexpr auto kHintTitle = "提示";
constexpr auto kWarningTitle = "警告";

constexpr auto kAllClasses = "select * from class_Form";
constexpr auto kClassByNumber = "select * from class_Form where class_NO=?";
constexpr auto kDeleteClass = "delete from class_Form where class_NO=?";

constexpr quint32 kGrey = 0x00E0E0E0;

constexpr int kColumns = 4;
constexpr int kColWidths[kColumns] = {1200, 1200, 1200, 6000};
constexpr const char* kHeaders[kColumns] = {kNumberLabel, kNameLabel, kTeacherLabel, kRemarkLabel};
constexpr const char* kBoxLabels[kColumns] = {kNumberLabel, kNameLabel, kTeacherLabel,
                                              kRemarkLabel};
constexpr int kBoxTops[kColumns] = {240, 720, 1200, 1680};
constexpr int kMaxLengths[kColumns] = {10, 5, 5, 30};

constexpr int kModifyNumber = 4;
constexpr int kDeleteNumber = 8;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

frmclai::frmclai(QWidget* parent) : forms::Form(parent) {
    setObjectName(QStringLiteral("frmclai"));
    setWindowTitle(Text(kTitle));
    setClientSize(10695, 4785);
    setBackColor(forms::VbColor(kGrey));
    BuildControls();
    ConnectHandlers();
}

frmclai::~frmclai() = default;

void frmclai::BuildControls() {
    Label1 =
        forms::TitleLabel(this, QStringLiteral("Label1"), Text(kGridTitle), 240, 360, 6015, 375);

    MSFlexGrid1 =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 240, 720, 6015, 3810);
    MSFlexGrid1->setCols(kColumns);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedCols(0);

    const char* tabCaptions[] = {kAddTab, kModifyTab, kDeleteTab};
    const int tabLefts[] = {6480, 7800, 9120};
    for (int k = 0; k < 3; ++k) {
        Label2[k] = forms::TabLabel(this, QStringLiteral("Label2(%1)").arg(k), Text(tabCaptions[k]),
                                    tabLefts[k], 360, 1335, 375);
        Label2[k]->setFont(forms::VbFont(QStringLiteral("宋体"), 12));
    }

    // Where the panels stand in the designer; loading stacks them onto the first.
    const int panelLefts[] = {6480, 10440, 6480};
    const int panelTops[] = {720, 720, 4560};
    for (int p = 0; p < 3; ++p) {
        Picture1[p] = forms::Place<forms::Panel>(this, QStringLiteral("Picture1(%1)").arg(p),
                                                 panelLefts[p], panelTops[p], 3975, 3810);
        Picture1[p]->setBackColor(forms::VbColor(kGrey));
        BuildPanel(p);
    }
    Command3->setEnabled(false);
    Command5->setEnabled(false);

    tabs_ = new forms::TabStrip(this, Text(kTitle), {Label2[0], Label2[1], Label2[2]},
                                {Picture1[0], Picture1[1], Picture1[2]});

    QList<QWidget*> order;
    const std::array<forms::PushButton*, 6> buttons = {Command1, Command2, Command3,
                                                       Command4, Command5, Command6};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < kColumns; ++i) order.append(Text1[4 * p + i]);
        order.append(buttons[2 * p]);
        order.append(buttons[2 * p + 1]);
    }
    order.append(MSFlexGrid1);
    forms::SetTabOrder(order);
}

void frmclai::BuildPanel(int p) {
    forms::Panel* panel = Picture1[p];
    for (int i = 0; i < kColumns; ++i) {
        const int index = 4 * p + i;
        Label3[index] = forms::Place<forms::Label>(panel, QStringLiteral("Label3(%1)").arg(index),
                                                   480, kBoxTops[i], 975, 255, Text(kBoxLabels[i]));
        Label3[index]->setTransparent(true);

        const bool remark = i == 3;
        Text1[index] = forms::Place<forms::TextBox>(
            panel, QStringLiteral("Text1(%1)").arg(index), 1440, kBoxTops[i], 2100,
            remark ? 900 : 300,
            remark ? forms::TextBox::Kind::MultiLine : forms::TextBox::Kind::SingleLine);
        Text1[index]->setMaxLength(kMaxLengths[i]);
        // The delete panel shows the class it will remove; only its number can be typed.
        if (p == 2 && i > 0) Text1[index]->setLocked(true);
    }

    const char* actions[] = {kAddCaption, kModifyCaption, kDeleteCaption};
    auto* action = forms::ActionButton(panel, QStringLiteral("Command%1").arg(2 * p + 1),
                                       Text(actions[p]), 480, 3000, 1095, 495);
    auto* cancel = forms::ActionButton(panel, QStringLiteral("Command%1").arg(2 * p + 2),
                                       Text(kCancelCaption), 2400, 3000, 1095, 495);

    forms::PushButton** members[3][2] = {
        {&Command1, &Command2}, {&Command3, &Command4}, {&Command5, &Command6}};
    *members[p][0] = action;
    *members[p][1] = cancel;
}

void frmclai::ConnectHandlers() {
    for (int index = 0; index < static_cast<int>(Text1.size()); ++index) {
        forms::TextBox* box = Text1[index];
        connect(box, &forms::TextBox::gotFocus, this, [box] { box->selectAll(); });
        connect(box, &forms::TextBox::keyDown, this,
                [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
        connect(box, &forms::TextBox::changed, this, [this, index] {
            forms::FailureNotice::Action action(failures_);
            LookUpClassNumber(index);
        });
    }
    connect(tabs_, &forms::TabStrip::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        TabClicked();
    });
    connect(MSFlexGrid1, &forms::FlexGrid::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        GridClicked();
    });
    connect(Command1, &forms::PushButton::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        AddClass();
    });
    connect(Command2, &forms::PushButton::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        EmptyBoxes(0, 3);
    });
    connect(Command3, &forms::PushButton::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        ModifyClass();
    });
    connect(Command4, &forms::PushButton::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        EmptyBoxes(4, 7);
    });
    connect(Command5, &forms::PushButton::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        DeleteClass();
    });
    connect(Command6, &forms::PushButton::clicked, this, [this] {
        forms::FailureNotice::Action action(failures_);
        EmptyBoxes(8, 11);
    });
}

void frmclai::load() {
    forms::FailureNotice::Action action(failures_);
    setWindowTitle(Text(kTitle) + QStringLiteral("->") + shared::TrimBlanks(Text(kAddTab)));
    tabs_->StackPanels();
    LoadClassGrid();
    tabs_->Choose(0);
    Text1[0]->setFocus();
}

void frmclai::EmptyBoxes(int first, int last) {
    for (int index = first; index <= last; ++index) Text1[index]->setText({});
}

void frmclai::LoadClassGrid() {
    std::unique_ptr<data::RowSet> rs = data::RunQuery(Text(kAllClasses), {}, status_);
    if (!rs) failures_.Report(status_);
    for (int col = 0; col < kColumns; ++col) {
        MSFlexGrid1->setColWidth(col, kColWidths[col]);
        MSFlexGrid1->setTextMatrix(0, col, Text(kHeaders[col]));
    }
    MSFlexGrid1->setRows(1);
    if (!rs) return;
    MSFlexGrid1->beginFill();
    for (; !rs->AtEnd(); rs->MoveNext()) {
        QStringList cells;
        for (int col = 0; col < rs->FieldCount(); ++col)
            cells.append(shared::CellText(rs->Fields(col)));
        MSFlexGrid1->addRow(cells);
    }
    MSFlexGrid1->endFill();
    rs->Close();
}

void frmclai::TabClicked() {
    EmptyBoxes(0, 11);
    Command3->setEnabled(false);
    Command5->setEnabled(false);
}

void frmclai::GridClicked() {
    const int r = MSFlexGrid1->row();
    if (r < 1) return;
    const auto copyRow = [this, r](int first) {
        for (int col = 0; col < kColumns; ++col)
            Text1[first + col]->setText(shared::TrimBlanks(MSFlexGrid1->textMatrix(r, col)));
    };
    if (tabs_->IsCurrent(1)) {
        copyRow(kModifyNumber);
        Command3->setEnabled(true);
    }
    if (tabs_->IsCurrent(2)) {
        copyRow(kDeleteNumber);
        Command5->setEnabled(true);
    }
}

void frmclai::LookUpClassNumber(int index) {
    if (index != kModifyNumber && index != kDeleteNumber) return;
    forms::PushButton* action = index == kModifyNumber ? Command3 : Command5;
    statement_ = Text(kClassByNumber);
    rs_ = data::RunQuery(statement_, {shared::TrimBlanks(Text1[index]->text())}, status_);
    if (!rs_) failures_.Report(status_);
    if (rs_ && !rs_->AtEnd()) {
        Text1[index + 1]->setText(rs_->Fields(QStringLiteral("class_Name")).Text());
        Text1[index + 2]->setText(rs_->Fields(QStringLiteral("class_Tea")).Text());
        Text1[index + 3]->setText(rs_->Fields(QStringLiteral("class_Rem")).Text());
        action->setEnabled(true);
        return;
    }
    EmptyBoxes(index + 1, index + 3);
    action->setEnabled(false);
    if (rs_) rs_->Close();
}

void frmclai::AddClass() {
    const std::pair<int, const char*> required[] = {
        {0, kNumberEmpty}, {1, kNameEmpty}, {2, kTeacherEmpty}};
    for (const auto& [index, message] : required) {
        if (Text1[index]->text().isEmpty()) {
            forms::MsgBox(Text(message), Text(kHintTitle));
            Text1[index]->setFocus();
            return;
        }
    }
    const QString number = shared::TrimBlanks(Text1[0]->text());
    rs_ = data::RunQuery(Text(kClassByNumber), {number}, status_);
    // Without the check a second class could take the number; the operator is told and
    // nothing is written.
    if (!rs_) {
        failures_.Report(status_);
        return;
    }
    if (!rs_->AtEnd()) {
        forms::MsgBox(Text(kNumberExists), Text(kWarningTitle));
        Text1[0]->setFocus();
        return;
    }
    rs_->Close();

    rs_ = data::RunQuery(Text(kAllClasses), {}, status_);
    if (!rs_) {
        failures_.Report(status_);
        return;
    }
    rs_->AddNew();
    for (int col = 0; col < kColumns; ++col)
        rs_->Fields(col).SetValue(shared::TrimBlanks(Text1[col]->text()));
    const bool saved = rs_->Update(status_);
    rs_->Close();
    if (!saved) {
        failures_.Report(status_);
        return;
    }
    EmptyBoxes(0, 3);
    forms::MsgBox(Text(kAdded), Text(kHintTitle));
    LoadClassGrid();
}

void frmclai::ModifyClass() {
    if (Text1[5]->text().isEmpty()) {
        forms::MsgBox(Text(kNameEmpty), Text(kHintTitle));
        Text1[5]->setFocus();
        return;
    }
    if (Text1[6]->text().isEmpty()) {
        forms::MsgBox(Text(kTeacherEmpty), Text(kHintTitle));
        Text1[6]->setFocus();
        return;
    }
    const QString number = shared::TrimBlanks(Text1[kModifyNumber]->text());
    {
        // The old row goes only if the new one is written.
        data::Transaction transaction;
        data::RunQuery(Text(kDeleteClass), {number}, status_);
        if (!transaction.Failed()) {
            rs_ = data::RunQuery(Text(kAllClasses), {}, status_);
            if (rs_) {
                rs_->AddNew();
                for (int col = 0; col < kColumns; ++col)
                    rs_->Fields(col).SetValue(
                        shared::TrimBlanks(Text1[kModifyNumber + col]->text()));
                rs_->Update(status_);
                rs_->Close();
            }
        }
        if (!transaction.Commit(status_)) {
            failures_.Report(status_);
            return;
        }
    }
    EmptyBoxes(4, 7);
    forms::MsgBox(Text(kModified), Text(kHintTitle));
    LoadClassGrid();
}

void frmclai::DeleteClass() {
    data::RunQuery(Text(kDeleteClass), {shared::TrimBlanks(Text1[kDeleteNumber]->text())}, status_);
    if (data::IsFailure(status_)) {
        failures_.Report(status_);
        return;
    }
    EmptyBoxes(8, 11);
    forms::MsgBox(Text(kDeleted), Text(kWarningTitle));
    LoadClassGrid();
}

}  // namespace screens
