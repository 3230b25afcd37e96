/*
 * Shows the classes of class_Form in a grid and lets the operator add, modify or delete one
 * through three panels switched by the tab labels. The panels share one array of twelve boxes,
 * four to a panel in column order, so the same index arithmetic serves building, copying, reading
 * and emptying. A class reaches the modify or delete panel by a typed number or a grid click, and
 * its action button opens only then. loadedClass_ keeps the class as the modify panel received it,
 * and ModifyClass hands it on to detect a change made meanwhile. After a successful write the
 * panel is emptied and the grid read again.
 */
#include "screens/classes/frmclai.h"

#include "base/text.h"
#include "forms/build.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/recordrules.h"
#include "support/fills.h"
#include "support/modes.h"
#include "support/required.h"

namespace screens {

namespace {

constexpr auto kTitle = "班级信息";
constexpr auto kGridTitle = "        班    级    信    息    列    表";
constexpr auto kAddTab = "  添   加";
constexpr auto kModifyTab = "  修   改";
constexpr auto kDeleteTab = "  删   除";
constexpr auto kAddCaption = "添  加";
constexpr auto kModifyCaption = "修  改";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kCancelCaption = "取  消";

constexpr auto kAdded = "班级信息添加成功!";
constexpr auto kModified = "班级信息修改成功!";
constexpr auto kDeleted = "班级信息以经删除!";
constexpr auto kClassTable = "class_Form";
constexpr auto kAllClasses = "select * from class_Form";
// Serves the lookup while typing, the check for a taken number and the check before a modify, so
// all three mean the same class by a number. The callers bind the number trimmed.
constexpr auto kClassByNumber = "select * from class_Form where class_NO=?";
constexpr auto kDeleteClass = "delete from class_Form where class_NO=?";

// The four columns of class_Form, in their order: box 4p+i of panel p holds column i.
constexpr int kColumns = 4;
constexpr auto& kClass = shared::kClassColumns;
static_assert(std::size(kClass) == kColumns);
// Measured from the top of the panel, so one set serves all three. A multi-line box in the last
// place ends at 1680 + 900 = 2580, clear of the buttons at 3000.
constexpr int kBoxTops[kColumns] = {240, 720, 1200, 1680};

// Column 0 of panels 1 and 2: 4*1+0 = 4 and 4*2+0 = 8. Only these two boxes start a lookup when
// they change; box 0 takes the number of a new class and starts none.
constexpr int kModifyNumber = 4;
constexpr int kDeleteNumber = 8;

}  // namespace

frmclai::frmclai(QWidget* parent) : support::Screen({"frmclai", kTitle, 10695, 4785}, parent) {
    // The controls come first because ConnectHandlers dereferences them. Nothing set while
    // building can start a lookup, as no handler is connected yet.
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
        Label2[k]->setFont(forms::LayoutFont(forms::kSong, 12));
    }

    // Where the panels stand in the designer; loading stacks them onto the first.
    const int panelLefts[] = {6480, 10440, 6480};
    // Only panel 0 fits the window of 10695 by 4785: panel 1 would reach 10440 + 3975 = 14415 to
    // the right and panel 2 would reach 4560 + 3810 = 8370 downwards. loadScreen must therefore
    // stack them before a tab is chosen.
    const int panelTops[] = {720, 720, 4560};
    for (int p = 0; p < 3; ++p) {
        Picture1[p] = forms::Place<forms::Panel>(this, QStringLiteral("Picture1(%1)").arg(p),
                                                 panelLefts[p], panelTops[p], 3975, 3810);
        Picture1[p]->setBackColor(forms::LayoutColor(forms::kLightGrey));
        BuildPanel(p);
    }
    // Modify and delete stay closed until a lookup finds a class or a grid row is clicked. The
    // handlers rely on this and do not ask for the number again.
    Command3->setEnabled(false);
    Command5->setEnabled(false);

    tabs_ = new support::ModeStrip(this, Text(kTitle), {Label2[0], Label2[1], Label2[2]},
                                   {Picture1[0], Picture1[1], Picture1[2]});

    // Follows the panels: for panel 1 the boxes 4 to 7, then buttons[2] and buttons[3], which are
    // Command3 and Command4. The grid comes last.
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
        Label3[index] =
            forms::Place<forms::Label>(panel, QStringLiteral("Label3(%1)").arg(index), 480,
                                       kBoxTops[i], 975, 255, Text(kClass[i]->caption));
        Label3[index]->setTransparent(true);

        const bool remark = kClass[i]->characters == shared::Characters::Lines;
        Text1[index] = forms::Place<forms::TextBox>(
            panel, QStringLiteral("Text1(%1)").arg(index), 1440, kBoxTops[i], 2100,
            remark ? 900 : 300,
            remark ? forms::TextBox::Kind::MultiLine : forms::TextBox::Kind::SingleLine);
        // Fits the box to the rule of its column, the same rule that gives the label its caption,
        // so the three panels treat a column alike.
        support::FitBox(Text1[index], *kClass[i]);
        // The delete panel shows the class it will remove; only its number can be typed.
        if (p == 2 && i > 0) Text1[index]->setLocked(true);
    }

    const char* actions[] = {kAddCaption, kModifyCaption, kDeleteCaption};
    auto* action = forms::ActionButton(panel, QStringLiteral("Command%1").arg(2 * p + 1),
                                       Text(actions[p]), 480, 3000, 1095, 495);
    auto* cancel = forms::ActionButton(panel, QStringLiteral("Command%1").arg(2 * p + 2),
                                       Text(kCancelCaption), 2400, 3000, 1095, 495);

    // Maps a panel to the named button fields: p = 1 fills Command3 and Command4, matching the
    // object names built from 2p+1 and 2p+2. BuildControls uses the fields right after its panel
    // loop, so each panel has to fill its pair here.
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
        // A grid click or a tab click sets boxes from code and so runs several lookups; they
        // all belong to the operator's one action.
        On(box, &forms::TextBox::changed, [this, index] { LookUpClassNumber(index); });
    }
    On(tabs_, &support::ModeStrip::clicked, [this] { TabClicked(); });
    On(MSFlexGrid1, &forms::FlexGrid::clicked, [this] { GridClicked(); });
    On(Command1, &forms::PushButton::clicked, [this] { AddClass(); });
    // The cancel buttons only empty their own panel's boxes. In the modify and delete panels this
    // also runs the lookup for an empty number, through the number box.
    On(Command2, &forms::PushButton::clicked, [this] { EmptyBoxes(0, 3); });
    On(Command3, &forms::PushButton::clicked, [this] { ModifyClass(); });
    On(Command4, &forms::PushButton::clicked, [this] { EmptyBoxes(4, 7); });
    On(Command5, &forms::PushButton::clicked, [this] { DeleteClass(); });
    On(Command6, &forms::PushButton::clicked, [this] { EmptyBoxes(8, 11); });
}

void frmclai::loadScreen() {
    setWindowTitle(Text(kTitle) + QStringLiteral("->") + base::TrimBlanks(Text(kAddTab)));
    // The panels are stacked before the first tab is chosen, and the focus goes last to the number
    // box of the add panel, which is the one then shown.
    tabs_->StackPanels();
    LoadClassGrid();
    tabs_->Choose(0);
    Text1[0]->setFocus();
}

void frmclai::EmptyBoxes(int first, int last) {
    // Goes upwards, so in the modify and delete panels the number is emptied first. Its lookup
    // then runs and settles the button and, for modify, loadedClass_, before the remaining boxes
    // are emptied.
    for (int index = first; index <= last; ++index) Text1[index]->setText({});
}

void frmclai::LoadClassGrid() {
    std::unique_ptr<data::RowSet> classes = ReadRows(Text(kAllClasses));
    support::PrepareGrid(MSFlexGrid1, {{kClass[0]->caption, 1200},
                                       {kClass[1]->caption, 1200},
                                       {kClass[2]->caption, 1200},
                                       {kClass[3]->caption, 6000}});
    support::FillGrid(MSFlexGrid1, classes.get());
}

// The four columns of class_Form as the panel's boxes from `first` on hold them, trimmed.
QVariantList frmclai::EnteredClass(int first) const {
    QVariantList row;
    // The values go to the table without column names, so their order must stay that of the
    // columns. With first = 4 the row is boxes 4, 5, 6 and 7.
    for (int col = 0; col < kColumns; ++col) row << base::TrimBlanks(Text1[first + col]->text());
    return row;
}

void frmclai::TabClicked() {
    EmptyBoxes(0, 11);
    // Comes after the emptying, since emptying a number box runs a lookup that sets the button
    // itself. Whatever that lookup found, both buttons end up closed.
    Command3->setEnabled(false);
    Command5->setEnabled(false);
}

void frmclai::GridClicked() {
    const int r = MSFlexGrid1->row();
    // Row 0 holds the headings, so a click there or with no row chosen copies nothing.
    if (r < 1) return;
    const auto copyRow = [this, r](int first) {
        for (int col = 0; col < kColumns; ++col)
            Text1[first + col]->setText(base::TrimBlanks(MSFlexGrid1->textMatrix(r, col)));
    };
    if (tabs_->IsCurrent(1)) {
        copyRow(kModifyNumber);
        // The boxes show the grid's texts, not the lookup's: those are what a modify rests on.
        QStringList shown;
        for (int col = 0; col < kColumns; ++col)
            shown << base::TrimBlanks(MSFlexGrid1->textMatrix(r, col));
        // Has to follow copyRow: setting box 4 runs the lookup, which stores the row it read in
        // loadedClass_. Assigned earlier, the grid's texts would be replaced by that row. The
        // button is opened last for the same reason, as the lookup may have closed it.
        loadedClass_ = support::LoadedRow::Texts(shown);
        Command3->setEnabled(true);
    }
    if (tabs_->IsCurrent(2)) {
        copyRow(kDeleteNumber);
        Command5->setEnabled(true);
    }
}

// Runs on a change of any box but acts on the two number boxes alone. Filling the three boxes
// after the number therefore starts no further lookup, and the method does not call itself again.
void frmclai::LookUpClassNumber(int index) {
    if (index != kModifyNumber && index != kDeleteNumber) return;
    forms::PushButton* action = index == kModifyNumber ? Command3 : Command5;
    std::unique_ptr<data::RowSet> found =
        ReadRows(Text(kClassByNumber), {base::TrimBlanks(Text1[index]->text())});
    // Replaced at every lookup of the modify panel, also by an empty one when the read failed, so
    // that a modify does not rest on the class shown before.
    if (index == kModifyNumber)
        loadedClass_ = found ? support::LoadedRow::Of(*found) : support::LoadedRow();
    if (found && !found->AtEnd()) {
        Text1[index + 1]->setText(found->Fields(QStringLiteral("class_Name")).Text());
        Text1[index + 2]->setText(found->Fields(QStringLiteral("class_Tea")).Text());
        Text1[index + 3]->setText(found->Fields(QStringLiteral("class_Rem")).Text());
        action->setEnabled(true);
        return;
    }
    // A number without a class and a failed read end alike: the three other boxes are emptied and
    // the button closes. The number stays as typed, so the operator can go on typing.
    EmptyBoxes(index + 1, index + 3);
    action->setEnabled(false);
}

void frmclai::AddClass() {
    // Number, name and teacher are required; the fourth column may stay empty. The number is asked
    // for here because the add button, unlike the other two, is open from the start.
    if (!support::AllEntered({support::Asked(shared::kClassNumber, Text1[0]->text(), Text1[0]),
                              support::Asked(shared::kClassName, Text1[1]->text(), Text1[1]),
                              support::Asked(shared::kClassTeacher, Text1[2]->text(), Text1[2])}))
        return;
    const QString number = base::TrimBlanks(Text1[0]->text());
    // Without the check a second class could take the number; the operator is told and
    // nothing is written.
    switch (AddUnlessTaken(Text(kClassByNumber), {number}, Text(kClassTable), EnteredClass(0))) {
        // After a failure or a taken number the boxes keep what was entered, so the operator can
        // correct it and add again.
        case support::AddOutcome::Failed:
            return;
        case support::AddOutcome::Taken:
            support::Warn(shared::kClassNumberTaken);
            Text1[0]->setFocus();
            return;
        case support::AddOutcome::Added:
            break;
    }
    EmptyBoxes(0, 3);
    support::Hint(kAdded);
    LoadClassGrid();
}

void frmclai::ModifyClass() {
    // The number is not asked for, as the button opens only with a class loaded. Nor can a modify
    // renumber a class: typing another number into box 4 loads that other class instead.
    if (!support::AllEntered({support::Asked(shared::kClassName, Text1[5]->text(), Text1[5]),
                              support::Asked(shared::kClassTeacher, Text1[6]->text(), Text1[6])}))
        return;
    const QString number = base::TrimBlanks(Text1[kModifyNumber]->text());
    // The old row goes only if the new one is written; a class another desk deleted since the
    // lookup is not written back, nor over one that another desk changed since.
    switch (ModifyRows(Text(kClassByNumber), {number}, loadedClass_, Text(kDeleteClass), {number},
                       Text(kClassTable), EnteredClass(kModifyNumber))) {
        case support::ModifyOutcome::Failed:
            return;
        case support::ModifyOutcome::Gone:
            support::Warn(support::kModifiedRowGone);
            return;
        // The new lookup overwrites the operator's entries and renews loadedClass_, so a second
        // modify is compared with the row as it is now.
        case support::ModifyOutcome::Changed:
            // The boxes and the grid show the class as it now stands; the operator decides
            // again on what is really there.
            LookUpClassNumber(kModifyNumber);
            LoadClassGrid();
            support::Warn(support::kModifiedRowChanged);
            return;
        case support::ModifyOutcome::Modified:
            break;
    }
    EmptyBoxes(4, 7);
    support::Hint(kModified);
    LoadClassGrid();
}

void frmclai::DeleteClass() {
    // A failed delete leaves the boxes and the button as they are, so it can be tried again.
    if (!RunAction(Text(kDeleteClass), {base::TrimBlanks(Text1[kDeleteNumber]->text())})) return;
    EmptyBoxes(8, 11);
    support::Warn(kDeleted);
    LoadClassGrid();
}

// Kept by hand: a new statement with a placeholder has to be added to this list. kAllClasses binds
// no value and is left out.
QStringList frmclai::BoundStatements() {
    QStringList statements;
    for (const char* statement : {kClassByNumber, kDeleteClass}) statements << Text(statement);
    return statements;
}

}  // namespace screens
