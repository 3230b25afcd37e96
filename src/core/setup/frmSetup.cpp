/*
 * Asks for the first operator's name and password and creates the database file from them. The
 * constructor builds the controls, then connects their signals, then puts the focus on the name.
 * OK or Enter in the confirmation box leads to one handler, which checks the entries, reports the
 * first problem returned and keeps the dialog open, or creates the database and hides it.
 * Cancelling also only hides the dialog, so the caller reads the outcome from the OK member and
 * not from the dialog's result code.
 */
#include "core/setup/frmSetup.h"

#include "core/dialogframe.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/newdatabase.h"
#include "shared/recordrules.h"

namespace core {

namespace {

constexpr auto kCaption = "首次使用";
constexpr auto kLabels = std::array{"用户名称:", "登录密码:", "确认密码:"};
constexpr auto kOkCaption = "确   定";
constexpr auto kCancelCaption = "取   消";
constexpr auto kEmptyName = shared::kUserName.missing;
// The width is written out in this text, so it has to be edited together with the constant
// asserted below.
constexpr auto kNameTooLong = "用户名称不能超过10个字符!";
static_assert(shared::kUserNameWidth == 10, "kNameTooLong names the name's width");
constexpr auto kEmptyPassword = "登录密码不能为空!";
constexpr auto kPasswordsDiffer = "两次密码输入不同!";
constexpr auto kCreateFailed = "数据库创建失败: ";
// Said once the database is made, so that the operator knows which file holds the records.
constexpr auto kCreatedAt = "数据库已建立: ";
using forms::kHintTitle;
using forms::kWarningTitle;

constexpr int kEnter = 13;
constexpr int kEscape = 27;
// These index both the text boxes and kLabels, so the captions must stay in this order.
constexpr int kName = 0;
constexpr int kPassword = 1;
constexpr int kConfirmation = 2;

}  // namespace

frmSetup::frmSetup(QString databaseFile, QWidget* parent)
    : QDialog(parent), databaseFile_(std::move(databaseFile)) {
    setObjectName(QStringLiteral("frmSetup"));
    // The control pointers have no initial value, so this has to run before anything connects to
    // them or sets the focus.
    BuildControls();
    ConnectHandlers();
    Text1[kName]->setFocus();
}

void frmSetup::BuildControls() {
    const DialogFrame frame = BuildDialogFrame(this, Text(kCaption), 3360);
    Image3 = frame.banner;
    Label1 = frame.border;

    for (int i = 0; i < 3; ++i) {
        // Rows stand 600 twips apart, at 960, 1560 and 2160; the buttons at 2760 take the next
        // step.
        const int top = 960 + 600 * i;
        lblLabels[i] = FieldLabel(this, i, Text(kLabels[static_cast<size_t>(i)]), top);
        Text1[i] = new forms::TextBox(this);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        forms::SetTwipsGeometry(Text1[i], 1800, top, 2325, 300);
    }
    Text1[kName]->setMaxLength(shared::kUserNameWidth);
    Text1[kPassword]->setPassword(true);
    Text1[kConfirmation]->setPassword(true);

    cmdOK = DialogButton(this, QStringLiteral("cmdOK"), Text(kOkCaption), 360, 2760);
    cmdCancel = DialogButton(this, QStringLiteral("cmdCancel"), Text(kCancelCaption), 2707, 2760);

    SendFrameToBack(frame);
    forms::SetTabOrder({Text1[kName], Text1[kPassword], Text1[kConfirmation], cmdOK, cmdCancel});
}

void frmSetup::ConnectHandlers() {
    // Only the name and password boxes pass Enter to AdvanceOnEnter. The confirmation box is left
    // out because Enter there submits the form.
    for (int i = 0; i < 2; ++i)
        connect(Text1[i], &forms::TextBox::keyDown, this,
                [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
    connect(Text1[kConfirmation], &forms::TextBox::keyPress, this, [this](int& keyAscii) {
        if (keyAscii == kEnter) OkAction();
    });
    // The boxes keep Esc from the dialog (the described windows need that), so the dialog
    // hears it from them; on a button Esc reaches the dialog, whose reject() cancels.
    for (forms::TextBox* box : Text1)
        connect(box, &forms::TextBox::keyDown, this, [this](int& keyCode) {
            if (keyCode == kEscape) reject();
        });
    connect(cmdOK, &forms::PushButton::clicked, this, [this] { OkAction(); });
    connect(cmdCancel, &forms::PushButton::clicked, this, [this] { reject(); });
}

// Does not call QDialog::reject(); hiding is enough to end a modal exec(). OK is cleared so that a
// dialog shown again can't carry over an earlier success.
void frmSetup::reject() {
    OK = false;
    hide();
}

void frmSetup::OkAction() {
    const QString name = Text1[kName]->text();
    const QString password = Text1[kPassword]->text();
    // Every problem returns before the database is touched, with the focus on the box to correct.
    // Only None goes on to the creation below.
    switch (shared::CheckFirstAccount(name, password, Text1[kConfirmation]->text())) {
        case shared::AccountProblem::EmptyName:
            forms::MsgBox(Text(kEmptyName), Text(kHintTitle), forms::MsgIcon::None, this);
            Text1[kName]->setFocus();
            return;
        case shared::AccountProblem::NameTooLong:
            forms::MsgBox(Text(kNameTooLong), Text(kHintTitle), forms::MsgIcon::None, this);
            Text1[kName]->setFocus();
            return;
        case shared::AccountProblem::EmptyPassword:
            forms::MsgBox(Text(kEmptyPassword), Text(kHintTitle), forms::MsgIcon::None, this);
            Text1[kPassword]->setFocus();
            return;
        case shared::AccountProblem::PasswordsDiffer:
            forms::MsgBox(Text(kPasswordsDiffer), Text(kHintTitle), forms::MsgIcon::None, this);
            // Both boxes are emptied because the hidden text gives no clue which of the two was
            // mistyped. The name is kept.
            Text1[kPassword]->setText({});
            Text1[kConfirmation]->setText({});
            Text1[kPassword]->setFocus();
            return;
        case shared::AccountProblem::None:
            break;
    }
    QString error;
    // On failure the dialog stays open with its entries and OK is not set, so the operator can try
    // again or cancel.
    if (!shared::CreateNewDatabase(databaseFile_, name, password, error)) {
        forms::MsgBox(Text(kCreateFailed) + error, Text(kWarningTitle), forms::MsgIcon::None, this);
        return;
    }
    forms::MsgBox(Text(kCreatedAt) + databaseFile_, Text(kHintTitle), forms::MsgIcon::None, this);
    OK = true;
    hide();
}

}  // namespace core
