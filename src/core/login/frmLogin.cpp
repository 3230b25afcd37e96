#include "core/login/frmLogin.h"

#include "base/text.h"
#include "core/dialogframe.h"
#include "core/pictures.h"
#include "data/database.h"
#include "data/runquery.h"
#include "data/signins.h"
#include "forms/combobox.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/access.h"
#include "shared/passwords.h"
#include "shared/session.h"

namespace core {

namespace {

constexpr auto kCaption = "登录";
constexpr auto kUserNameLabel = "用户名称:";
constexpr auto kPasswordLabel = "登录密码:";
constexpr auto kOkCaption = "确   定";
constexpr auto kCancelCaption = "取   消";
constexpr auto kNoSuchUser = "没有这个用户，请重新输入用户名!";
constexpr auto kWrongPassword = "输入密码不正确，请重新输入！";
// The attempt is let through or refused as the accounts say all the same: a log that cannot
// be written locks nobody out, and is not kept quiet either.
constexpr auto kNotLogged = "这次登录没能记入登录记录（%1）";
using forms::kWarningTitle;

constexpr auto kAllUsers = "select * from user_Form";
constexpr auto kUserById = "select * from user_Form where user_ID=?";
constexpr auto kRehashPassword = "update user_Form set user_PWD=? where user_ID=? and user_PWD=?";

constexpr int kMaxAttempts = 3;
constexpr int kEnter = 13;

}  // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    BuildControls();
    ConnectHandlers();
    Load();
}

frmLogin::~frmLogin() = default;

void frmLogin::BuildControls() {
    const DialogFrame frame = BuildDialogFrame(this, Text(kCaption), 2760);
    Image3 = frame.banner;
    Label1 = frame.border;

    auto picture = [this](const char* name, const QPixmap& pixmap, int top) {
        auto* image = new forms::Image(this);
        image->setObjectName(QLatin1String(name));
        image->setImage(pixmap);
        image->setStretch(true);
        forms::SetTwipsGeometry(image, 120, top, 480, 480);
        return image;
    };
    Image1 = picture("Image1", UserPicture(), 840);
    Image2 = picture("Image2", KeyPicture(), 1440);

    lblLabels[0] = FieldLabel(this, 0, Text(kUserNameLabel), 960);
    lblLabels[1] = FieldLabel(this, 1, Text(kPasswordLabel), 1560);

    txtUserName = new forms::ComboBox(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    forms::SetTwipsGeometry(txtUserName, 1800, 960, 2325, 300);

    txtPassword = new forms::TextBox(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setPassword(true);
    forms::SetTwipsGeometry(txtPassword, 1800, 1560, 2325, 300);

    cmdOK = DialogButton(this, QStringLiteral("cmdOK"), Text(kOkCaption), 360, 2160);
    cmdCancel = DialogButton(this, QStringLiteral("cmdCancel"), Text(kCancelCaption), 2707, 2160);

    SendFrameToBack(frame);
    // Tab indexes: password 2, OK 3, Cancel 4, user name 5; labels take no focus.
    forms::SetTabOrder({txtPassword, cmdOK, cmdCancel, txtUserName});
}

void frmLogin::ConnectHandlers() {
    connect(txtUserName, &forms::ComboBox::clicked, this, [this] { txtPassword->setText({}); });
    connect(txtUserName, &forms::ComboBox::keyDown, this,
            [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
    connect(txtPassword, &forms::TextBox::keyDown, this,
            [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
    connect(txtPassword, &forms::TextBox::keyPress, this, [this](int& keyAscii) {
        if (keyAscii == kEnter) OkAction();
    });
    connect(cmdOK, &forms::PushButton::clicked, this, [this] { OkAction(); });
    connect(cmdCancel, &forms::PushButton::clicked, this, [this] {
        OK = false;
        hide();
    });
}

void frmLogin::Load() {
    rs_ = data::RunQuery(Text(kAllUsers), {}, status_);
    // A user list that cannot be read is said once, rather than opening silently empty.
    if (!rs_) forms::MsgBox(status_, Text(kWarningTitle), forms::MsgIcon::Warning, this);
    int count = 0;
    for (; rs_ && !rs_->AtEnd(); rs_->MoveNext(), ++count)
        txtUserName->addItem(rs_->Fields(QStringLiteral("user_ID")).Trimmed());
    txtUserName->setListIndex(count - 1);
    if (rs_) rs_->Close();
    OK = false;
    AttemptCount = 0;
    txtPassword->setFocus();
}

void frmLogin::OkAction() {
    rs_ = data::RunQuery(Text(kUserById), {txtUserName->text()}, status_);
    if (!rs_) {
        // A lookup that could not be asked found no one: the operator hears why, not that
        // the name is unknown; that the log could not be written either goes without saying.
        LogAttempt(false, false);
        forms::MsgBox(status_, Text(kWarningTitle), forms::MsgIcon::Warning, this);
        txtUserName->setFocus();
    } else if (rs_->AtEnd()) {
        LogAttempt(false, true);
        forms::MsgBox(Text(kNoSuchUser), Text(kWarningTitle), forms::MsgIcon::Warning, this);
        txtUserName->setFocus();
    } else if (const QVariant stored = rs_->Fields(1).Value();
               shared::VerifyPassword(txtPassword->text(), stored)) {
        if (shared::NeedsRehash(stored))
            StoreHashedPassword(rs_->Fields(0).Text(), stored.toString());
        LogAttempt(true, true);
        OK = true;
        rs_->Close();
        hide();
        shared::CurrentUser() = base::TrimBlanks(txtUserName->text());
    } else {
        LogAttempt(false, true);
        forms::MsgBox(Text(kWrongPassword), Text(kWarningTitle), forms::MsgIcon::Warning, this);
        txtPassword->setFocus();
        txtPassword->setText({});
    }
    if (++AttemptCount == kMaxAttempts) hide();
}

// An account kept in plain text gets the hash form the moment it signs in, in place, so the
// row keeps its position and the user list its order.
void frmLogin::StoreHashedPassword(const QString& userId, const QString& stored) {
    const QString hash = shared::HashPassword(txtPassword->text());
    if (hash.isEmpty()) return;
    QString status;
    data::RunQuery(Text(kRehashPassword), {hash, userId, stored}, status);
}

// Written before the operator hears the outcome, so that an attempt is in the log even when
// the program is ended at the message. A refusal is written alike for a name that is an
// account's and for one that is not: no role, the same outcome.
void frmLogin::LogAttempt(bool signedIn, bool tellFailure) {
    const QString name = base::TrimBlanks(txtUserName->text());
    QString role;
    if (signedIn) {
        shared::Access access;
        QString unread;
        if (shared::AccessOf(name, access, unread)) role = shared::RoleName(access.role);
    }
    QString status;
    if (data::RecordSignIn(name, signedIn, role, status) || !tellFailure) return;
    // A database without the log is said so, not in the engine's words for a missing table.
    bool holds = true;
    QString asked;
    if (data::DatabaseHoldsTable(QLatin1String(data::kSignInTable), holds, asked) && !holds)
        status = Text(data::kNoSignInTable);
    forms::MsgBox(Text(kNotLogged).arg(status), Text(kWarningTitle), forms::MsgIcon::Warning, this);
}

QStringList frmLogin::BoundStatements() { return {Text(kUserById), Text(kRehashPassword)}; }

}  // namespace core
