#include "core/login/frmLogin.h"

#include "core/forms/combobox.h"
#include "core/forms/panel.h"
#include "core/forms/keyboard.h"
#include "core/forms/label.h"
#include "core/forms/messagebox.h"
#include "core/forms/pushbutton.h"
#include "core/forms/textbox.h"
#include "core/forms/units.h"
#include "core/pictures.h"
#include "data/runquery.h"
#include "shared/passwords.h"
#include "shared/session.h"
#include "shared/text.h"

namespace core {

namespace {

constexpr auto kCaption = "登录";
constexpr auto kUserNameLabel = "用户名称:";
constexpr auto kPasswordLabel = "登录密码:";
constexpr auto kOkCaption = "确   定";
constexpr auto kCancelCaption = "取   消";
constexpr auto kNoSuchUser = "没有这个用户，请重新输入用户名!";
constexpr auto kWrongPassword = "输入密码不正确，请重新输入！";
constexpr auto kWarningTitle = "警告";

constexpr auto kAllUsers = "select * from user_Form";
constexpr auto kUserById = "select * from user_Form where user_ID=?";
constexpr auto kRehashPassword = "update user_Form set user_PWD=? where user_ID=? and user_PWD=?";

constexpr quint32 kGrey = 0x00E0E0E0;
constexpr quint32 kTitleInk = 0x00400000;
constexpr int kMaxAttempts = 3;
constexpr int kEnter = 13;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(Text(kCaption));
    // No border, no title bar, not in the task bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(forms::Twips(4305), forms::Twips(2760));
    forms::SetBackColor(this, forms::VbColor(kGrey));
    BuildControls();
    ConnectHandlers();
    Load();
}

frmLogin::~frmLogin() = default;

void frmLogin::BuildControls() {
    Image3 = new forms::Image(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setImage(LoginBanner());
    Image3->setStretch(true);
    forms::SetTwipsGeometry(Image3, 0, 0, 4290, 735);

    Label1 = new forms::Label(QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(Text(kCaption));
    Label1->setTransparent(true);
    Label1->setBorder(true);
    Label1->setForeColor(forms::VbColor(kTitleInk));
    Label1->setFont(forms::VbFont(QStringLiteral("楷体_GB2312"), 10.5, true));
    forms::SetTwipsGeometry(Label1, 0, 0, 4307, 2758);

    Image1 = new forms::Image(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setImage(UserPicture());
    Image1->setStretch(true);
    forms::SetTwipsGeometry(Image1, 120, 840, 480, 480);

    Image2 = new forms::Image(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setImage(KeyPicture());
    Image2->setStretch(true);
    forms::SetTwipsGeometry(Image2, 120, 1440, 480, 480);

    const char* captions[] = {kUserNameLabel, kPasswordLabel};
    const int tops[] = {960, 1560};
    for (int i = 0; i < 2; ++i) {
        lblLabels[i] = new forms::Label(QString(), this);
        lblLabels[i]->setObjectName(QStringLiteral("lblLabels(%1)").arg(i));
        lblLabels[i]->setText(Text(captions[i]));
        lblLabels[i]->setBackColor(forms::VbColor(kGrey));
        forms::SetTwipsGeometry(lblLabels[i], 840, tops[i], 960, 270);
    }

    txtUserName = new forms::ComboBox(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    forms::SetTwipsGeometry(txtUserName, 1800, 960, 2325, 300);

    txtPassword = new forms::TextBox(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setPassword(true);
    forms::SetTwipsGeometry(txtPassword, 1800, 1560, 2325, 300);

    cmdOK = new forms::PushButton(Text(kOkCaption), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(forms::VbFont(QStringLiteral("宋体"), 9));
    forms::SetTwipsGeometry(cmdOK, 360, 2160, 1215, 375);

    cmdCancel = new forms::PushButton(Text(kCancelCaption), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(forms::VbFont(QStringLiteral("宋体"), 9));
    forms::SetTwipsGeometry(cmdCancel, 2707, 2160, 1215, 375);

    // The border label lies over everything but must not take the clicks meant for the boxes.
    Label1->lower();
    Image3->lower();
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
    if (!rs_) forms::MsgBox(status_, Text(kWarningTitle), forms::MsgIcon::Warning);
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
    if (!rs_ || rs_->AtEnd()) {
        forms::MsgBox(Text(kNoSuchUser), Text(kWarningTitle), forms::MsgIcon::Warning);
        txtUserName->setFocus();
    } else if (const QVariant stored = rs_->Fields(1).Value();
               shared::VerifyPassword(txtPassword->text(), stored)) {
        if (shared::NeedsRehash(stored))
            StoreHashedPassword(rs_->Fields(0).Text(), stored.toString());
        OK = true;
        rs_->Close();
        hide();
        shared::CurrentUser() = shared::TrimBlanks(txtUserName->text());
    } else {
        forms::MsgBox(Text(kWrongPassword), Text(kWarningTitle), forms::MsgIcon::Warning);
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

}  // namespace core
