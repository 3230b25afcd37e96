#include "core/setup/frmSetup.h"

#include "core/forms/panel.h"
#include "core/forms/keyboard.h"
#include "core/forms/label.h"
#include "core/forms/messagebox.h"
#include "core/forms/pushbutton.h"
#include "core/forms/textbox.h"
#include "core/forms/units.h"
#include "core/pictures.h"
#include "shared/newdatabase.h"

namespace core {

namespace {

constexpr auto kCaption = "首次使用";
constexpr auto kLabels = std::array{"用户名称:", "登录密码:", "确认密码:"};
constexpr auto kOkCaption = "确   定";
constexpr auto kCancelCaption = "取   消";
constexpr auto kEmptyName = "用户名称不能为空!";
constexpr auto kNameTooLong = "用户名称不能超过10个字符!";
constexpr auto kEmptyPassword = "登录密码不能为空!";
constexpr auto kPasswordsDiffer = "两次密码输入不同!";
constexpr auto kCreateFailed = "数据库创建失败: ";
constexpr auto kHintTitle = "提示";
constexpr auto kWarningTitle = "警告";

constexpr quint32 kGrey = 0x00E0E0E0;
constexpr quint32 kTitleInk = 0x00400000;
constexpr int kEnter = 13;
constexpr int kName = 0;
constexpr int kPassword = 1;
constexpr int kConfirmation = 2;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

frmSetup::frmSetup(QString databaseFile, QWidget* parent)
    : QDialog(parent), databaseFile_(std::move(databaseFile)) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(Text(kCaption));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(forms::Twips(4305), forms::Twips(3360));
    forms::SetBackColor(this, forms::VbColor(kGrey));
    BuildControls();
    ConnectHandlers();
    Text1[kName]->setFocus();
}

void frmSetup::BuildControls() {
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
    forms::SetTwipsGeometry(Label1, 0, 0, 4307, 3358);

    for (int i = 0; i < 3; ++i) {
        const int top = 960 + 600 * i;
        lblLabels[i] = new forms::Label(QString(), this);
        lblLabels[i]->setObjectName(QStringLiteral("lblLabels(%1)").arg(i));
        lblLabels[i]->setText(Text(kLabels[static_cast<size_t>(i)]));
        lblLabels[i]->setBackColor(forms::VbColor(kGrey));
        forms::SetTwipsGeometry(lblLabels[i], 840, top, 960, 270);

        Text1[i] = new forms::TextBox(this);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        forms::SetTwipsGeometry(Text1[i], 1800, top, 2325, 300);
    }
    Text1[kName]->setMaxLength(shared::kUserNameWidth);
    Text1[kPassword]->setPassword(true);
    Text1[kConfirmation]->setPassword(true);

    cmdOK = new forms::PushButton(Text(kOkCaption), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(forms::VbFont(QStringLiteral("宋体"), 9));
    forms::SetTwipsGeometry(cmdOK, 360, 2760, 1215, 375);

    cmdCancel = new forms::PushButton(Text(kCancelCaption), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(forms::VbFont(QStringLiteral("宋体"), 9));
    forms::SetTwipsGeometry(cmdCancel, 2707, 2760, 1215, 375);

    Label1->lower();
    Image3->lower();
    forms::SetTabOrder({Text1[kName], Text1[kPassword], Text1[kConfirmation], cmdOK, cmdCancel});
}

void frmSetup::ConnectHandlers() {
    for (int i = 0; i < 2; ++i)
        connect(Text1[i], &forms::TextBox::keyDown, this,
                [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
    connect(Text1[kConfirmation], &forms::TextBox::keyPress, this, [this](int& keyAscii) {
        if (keyAscii == kEnter) OkAction();
    });
    connect(cmdOK, &forms::PushButton::clicked, this, [this] { OkAction(); });
    connect(cmdCancel, &forms::PushButton::clicked, this, [this] {
        OK = false;
        hide();
    });
}

void frmSetup::OkAction() {
    const QString name = Text1[kName]->text();
    const QString password = Text1[kPassword]->text();
    switch (shared::CheckFirstAccount(name, password, Text1[kConfirmation]->text())) {
        case shared::AccountProblem::EmptyName:
            forms::MsgBox(Text(kEmptyName), Text(kHintTitle));
            Text1[kName]->setFocus();
            return;
        case shared::AccountProblem::NameTooLong:
            forms::MsgBox(Text(kNameTooLong), Text(kHintTitle));
            Text1[kName]->setFocus();
            return;
        case shared::AccountProblem::EmptyPassword:
            forms::MsgBox(Text(kEmptyPassword), Text(kHintTitle));
            Text1[kPassword]->setFocus();
            return;
        case shared::AccountProblem::PasswordsDiffer:
            forms::MsgBox(Text(kPasswordsDiffer), Text(kHintTitle));
            Text1[kPassword]->setText({});
            Text1[kConfirmation]->setText({});
            Text1[kPassword]->setFocus();
            return;
        case shared::AccountProblem::None: break;
    }
    QString error;
    if (!shared::CreateNewDatabase(databaseFile_, name, password, error)) {
        forms::MsgBox(Text(kCreateFailed) + error, Text(kWarningTitle));
        return;
    }
    OK = true;
    hide();
}

}  // namespace core
