/*
 * Builds the common window for printing cards, with a class list, a student box and three buttons,
 * and the dialog for the page heading. Once loadScreen has filled the class list, a click on
 * preview or PDF asks the derived class's Pages for painted pages and passes them on to be shown
 * or saved. The settings button takes the stored heading through the dialog and stores it again if
 * accepted. The list and classNos_ must be filled together, because the chosen class is found by
 * its position.
 */
#include "support/cardswindow.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/dialogs.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "support/fills.h"

namespace screens::support {

namespace {

constexpr auto kClassLabel = "班级";
constexpr auto kStudentLabel = "学号";
constexpr auto kStudentHint = "（不填：全班）";
constexpr auto kSettingsCaption = "设置...";
constexpr auto kPreviewCaption = "预  览";
constexpr auto kPdfCaption = "保存 PDF...";
constexpr int kStudentLength = 10;

constexpr auto kHeadTitle = "成绩单和学籍卡的设置";
constexpr auto kSchoolLabel = "学校名称：";
constexpr auto kRemarkLabel = "评语栏标题：";
constexpr auto kSchoolNote = "学校名称印在每一页的页首；不填就不印。";
constexpr auto kOk = "确定";
constexpr auto kCancel = "取消";

}  // namespace

// The dialog lives on the stack and owns its boxes, labels and buttons as children, so they go
// when the function returns. The box texts must therefore be copied out before that.
bool AskCardHead(QWidget* parent, CardHead& head) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgCardSettings"));
    dialog.setWindowTitle(Text(kHeadTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout;
    auto* school = new QLineEdit(head.schoolName, &dialog);
    school->setObjectName(QStringLiteral("txtSchoolName"));
    school->setMinimumWidth(320);
    auto* remark = new QLineEdit(head.remarkCaption, &dialog);
    remark->setObjectName(QStringLiteral("txtRemarkCaption"));
    grid->addWidget(new QLabel(Text(kSchoolLabel), &dialog), 0, 0);
    grid->addWidget(school, 0, 1);
    grid->addWidget(new QLabel(Text(kRemarkLabel), &dialog), 1, 0);
    grid->addWidget(remark, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(Text(kSchoolNote), &dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(Text(kOk), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text(kCancel), &dialog);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Any end other than accepting leaves the caller's head untouched.
    if (forms::ExecDialog(dialog) != QDialog::Accepted) return false;
    // Trimming turns a school name of blanks alone into an empty one, which stands for no line on
    // the page.
    head = {base::TrimBlanks(school->text()), base::TrimBlanks(remark->text())};
    return true;
}

// The parameter top serves as a running position: 480 further down for the student row, then 600
// for the buttons. Starting at 120, the class list is at 120, the student box at 600 and the
// buttons at 1200. Labels sit 45 lower than their boxes.
CardsWindow::CardsWindow(const ScreenWindow& window, QWidget* parent, int top)
    : Screen(window, parent) {
    forms::PlainLabel(this, QStringLiteral("lblClass"), Text(kClassLabel), 240, top + 45, 960, 255);
    cboClass =
        forms::Place<forms::ComboBox>(this, QStringLiteral("cboClass"), 1200, top, 2400, 300);
    top += 480;
    forms::PlainLabel(this, QStringLiteral("lblStudent"), Text(kStudentLabel), 240, top + 45, 960,
                      255);
    txtStudent =
        forms::EntryBox(this, QStringLiteral("txtStudent"), 1200, top, 1500, 300, kStudentLength);
    forms::PlainLabel(this, QStringLiteral("lblStudentHint"), Text(kStudentHint), 2820, top + 45,
                      1800, 255);
    top += 600;
    cmdSettings = forms::ActionButton(this, QStringLiteral("cmdSettings"), Text(kSettingsCaption),
                                      240, top, 1200, 375);
    cmdPreview = forms::ActionButton(this, QStringLiteral("cmdPreview"), Text(kPreviewCaption),
                                     2640, top, 1200, 375);
    cmdPdf = forms::ActionButton(this, QStringLiteral("cmdPdf"), Text(kPdfCaption), 3960, top, 1320,
                                 375);
    // Pages is pure virtual here, so it may be called from the click but not from this
    // constructor. Asking at each click also picks up the class and student as they stand then; an
    // empty result ends the click quietly, as the operator has already been told.
    On(cmdPreview, &forms::PushButton::clicked, [this] {
        if (const std::optional<forms::PaintedPages> pages = Pages())
            forms::PreviewAndPrint(this, *pages);
    });
    On(cmdPdf, &forms::PushButton::clicked, [this] {
        if (const std::optional<forms::PaintedPages> pages = Pages())
            forms::SaveAsPdf(this, *pages);
    });
    On(cmdSettings, &forms::PushButton::clicked, [this] {
        CardHead head = StoredHead();
        // A cancelled dialog skips StoreHead, so the stored heading stays as it was.
        if (AskCardHead(this, head)) StoreHead(head);
    });
}

void CardsWindow::loadScreen() { FillClasses(); }

void CardsWindow::FillClasses() {
    cboClass->clear();
    std::unique_ptr<data::RowSet> rows = ReadRows(Text(kAllClasses));
    // The numbers replace the old ones in the same order as the list just cleared and refilled. If
    // the read gives no row set, both end up empty.
    classNos_ = AddClasses(cboClass, rows.get());
}

QString CardsWindow::ChosenClass() const {
    const int index = cboClass->listIndex();
    // Both ends are checked: no choice, or an index past the numbers held, gives an empty text
    // instead of a read outside the list.
    return index >= 0 && index < classNos_.size() ? classNos_.at(index) : QString();
}

QString CardsWindow::ChosenStudent() const { return base::TrimBlanks(txtStudent->text()); }

void CardsWindow::Hint(const QString& text) { forms::MsgBox(text, Text(kHintTitle)); }

}  // namespace screens::support
