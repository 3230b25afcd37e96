#include "screens/users/frmcusi.h"

#include <QDateTime>

#include "base/text.h"
#include "data/database.h"
#include "data/runquery.h"
#include "forms/build.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "shared/passwords.h"
#include "shared/recordrules.h"
#include "shared/session.h"
#include "support/fills.h"
#include "support/modes.h"
#include "support/required.h"

namespace screens {

namespace {

constexpr auto kTitle = "用户信息";
constexpr auto kListTitle = "   用  户  列  表";
constexpr auto kAddTab = "  添   加";
constexpr auto kModifyTab = "  修   改";
constexpr auto kDeleteTab = "  删   除";
constexpr auto kPasswordLabel = "用户密码";
constexpr auto kConfirmLabel = "确认密码";
constexpr auto kOldPasswordLabel = "旧的密码";
constexpr auto kNewPasswordLabel = "新的密码";
constexpr auto kAddCaption = "添  加";
constexpr auto kModifyCaption = "修  改";
constexpr auto kDeleteCaption = "删  除";
constexpr auto kCancelCaption = "取  消";

constexpr auto kPasswordEmpty = "用户密码不能为空!";
constexpr auto kPasswordsDiffer = "两次密码输入不同!";
constexpr auto kAdded = "用户信息添加成功!";
constexpr auto kChooseUser = "请你选择用户名称!";
constexpr auto kOldPasswordNeeded = "修改密码要旧密码!";
constexpr auto kNewPasswordEmpty = "新的密码不能为空!";
constexpr auto kWrongPassword = "用户密码输入错误!";
constexpr auto kModified = "用户信息修改成功!";
constexpr auto kUserInUse = "不可以删除正在使用的用户!";
constexpr auto kDeletePasswordNeeded = "删除用户需要密码!";
constexpr auto kDeleted = "用户信息已经删除!";
// A password change refused because another desk changed the account after it was picked.
constexpr auto kChangedMeanwhile = "此用户的密码已被其他用户修改，本次修改未保存!";
using forms::kHintTitle;
using forms::kWarningTitle;
// Shown, as a failure status, when no password hash could be made: nothing is written,
// since an account stored without its hash would take any password.
constexpr auto kHashFailed = "无法生成密码的加密形式";

constexpr auto kUserTable = "user_Form";
constexpr auto kAllUsers = "select * from user_Form";
// The duplicate test of an added name ignores letter case, as the column does.
constexpr auto kUserById = "select * from user_Form where user_ID=?";
// A change or a delete touches exactly the account that was picked: "admin" and "ADMIN" may
// both stand in older data, and the signed-in one must survive an action on the other. The
// first, case-blind comparison lets the name's index find the candidates; the second compares
// the bytes ("C", the byte order on either engine).
constexpr auto kExactUser = "select * from user_Form where user_ID=?1 and user_ID=?1 collate \"C\"";
constexpr auto kDeleteExactUser =
    "delete from user_Form where user_ID=?1 and user_ID=?1 collate \"C\"";
constexpr auto kDeleteOtherUser =
    "delete from user_Form where user_ID=?1 and user_ID=?1 collate \"C\" "
    "and user_ID<>?2 collate \"C\"";

// An account's role (role_Form) goes with the account, in the same write: a new account of
// the name then starts as every new account does, an administrator, instead of inheriting
// the role of one deleted before it (or left by an older version of the program). The role
// stays while an account of the name stands: names differing in letter case alone share it,
// as the access check reads it.
constexpr auto kRolesTable = "role_Form";
constexpr auto kForgetRole =
    "delete from role_Form where role_User=?1 and not exists (select 1 from user_Form where "
    "user_ID=?1)";

constexpr int kPasswordLength = 10;
constexpr int kPanels = 3;
// First box and number of boxes of each panel.
constexpr int kFirstBox[kPanels] = {0, 3, 7};
constexpr int kBoxCount[kPanels] = {3, 4, 2};
constexpr auto kNameLabel = shared::kUserName.caption;
constexpr const char* kAddLabels[] = {kNameLabel, kPasswordLabel, kConfirmLabel};
constexpr const char* kModifyLabels[] = {kNameLabel, kOldPasswordLabel, kNewPasswordLabel,
                                         kConfirmLabel};
constexpr const char* kDeleteLabels[] = {kNameLabel, kPasswordLabel};

}  // namespace

frmcusi::frmcusi(QWidget* parent) : support::Screen({"frmcusi", kTitle, 7095, 4425}, parent) {
    BuildControls();
    ConnectHandlers();
}

frmcusi::~frmcusi() = default;

void frmcusi::BuildControls() {
    Label1 =
        forms::TitleLabel(this, QStringLiteral("Label1"), Text(kListTitle), 240, 360, 2415, 375);
    List1 = forms::Place<forms::ListBox>(this, QStringLiteral("List1"), 240, 720, 2415, 3450);

    const char* tabCaptions[] = {kAddTab, kModifyTab, kDeleteTab};
    const int tabLefts[] = {2880, 4200, 5520};
    for (int k = 0; k < kPanels; ++k) {
        Label2[k] = forms::TabLabel(this, QStringLiteral("Label2(%1)").arg(k), Text(tabCaptions[k]),
                                    tabLefts[k], 360, 1335, 375);
        Label2[k]->setFont(forms::LayoutFont(forms::kSong, 12));
    }

    // Where the panels stand in the designer; loading stacks them onto the first.
    const int panelLefts[] = {2880, 6960, 2880};
    const int panelTops[] = {720, 720, 4200};
    const char* const* captions[] = {kAddLabels, kModifyLabels, kDeleteLabels};
    for (int p = 0; p < kPanels; ++p) {
        Picture1[p] = forms::Place<forms::Panel>(this, QStringLiteral("Picture1(%1)").arg(p),
                                                 panelLefts[p], panelTops[p], 3975, 3450);
        Picture1[p]->setBackColor(forms::LayoutColor(forms::kLightGrey));
        BuildPanel(p, kFirstBox[p], kBoxCount[p], captions[p]);
    }

    tabs_ = new support::ModeStrip(this, Text(kTitle), {Label2[0], Label2[1], Label2[2]},
                                   {Picture1[0], Picture1[1], Picture1[2]});

    forms::SetTabOrder({Text1[0], Text1[1], Text1[2], Command1, Command2, Text1[3], Text1[4],
                        Text1[5], Text1[6], Command3, Command4, Text1[7], Text1[8], Command5,
                        Command6, List1});
}

void frmcusi::BuildPanel(int p, int firstBox, int boxCount, const char* const* captions) {
    forms::Panel* panel = Picture1[p];
    for (int i = 0; i < boxCount; ++i) {
        const int index = firstBox + i;
        const int top = 360 + 600 * i;
        Label3[index] = forms::Place<forms::Label>(panel, QStringLiteral("Label3(%1)").arg(index),
                                                   240, top, 975, 255, Text(captions[i]));
        Label3[index]->setTransparent(true);

        Text1[index] = forms::Place<forms::TextBox>(panel, QStringLiteral("Text1(%1)").arg(index),
                                                    1440, top, 2100, 300);
        Text1[index]->setMaxLength(i == 0 ? shared::kUserName.length : kPasswordLength);
        // The name box of each panel is filled from the list only; the others take passwords.
        if (i == 0) {
            if (p > 0) Text1[index]->setEnabled(false);
        } else {
            Text1[index]->setPassword(true);
        }
    }

    const char* actions[] = {kAddCaption, kModifyCaption, kDeleteCaption};
    auto* action = forms::ActionButton(panel, QStringLiteral("Command%1").arg(2 * p + 1),
                                       Text(actions[p]), 480, 2760, 1095, 495);
    auto* cancel = forms::ActionButton(panel, QStringLiteral("Command%1").arg(2 * p + 2),
                                       Text(kCancelCaption), 2400, 2760, 1095, 495);

    forms::PushButton** members[kPanels][2] = {
        {&Command1, &Command2}, {&Command3, &Command4}, {&Command5, &Command6}};
    *members[p][0] = action;
    *members[p][1] = cancel;
}

void frmcusi::ConnectHandlers() {
    for (forms::TextBox* box : Text1)
        connect(box, &forms::TextBox::gotFocus, this, [box] { box->selectAll(); });
    connect(tabs_, &support::ModeStrip::clicked, this, [this] { EmptyBoxes(0, 8); });
    connect(List1, &forms::ListBox::clicked, this, [this] { ListClicked(); });
    connect(List1, &forms::ListBox::keyDown, this,
            [](int& keyCode) { forms::AdvanceOnEnter(keyCode); });
    On(Command1, &forms::PushButton::clicked, [this] { AddUser(); });
    connect(Command2, &forms::PushButton::clicked, this, [this] { EmptyBoxes(0, 2); });
    On(Command3, &forms::PushButton::clicked, [this] { ChangePassword(); });
    connect(Command4, &forms::PushButton::clicked, this, [this] { EmptyBoxes(3, 6); });
    On(Command5, &forms::PushButton::clicked, [this] { DeleteUser(); });
    connect(Command6, &forms::PushButton::clicked, this, [this] { EmptyBoxes(7, 8); });
}

void frmcusi::loadScreen() {
    setWindowTitle(Text(kTitle) + QStringLiteral("->") + base::TrimBlanks(Text(kAddTab)));
    tabs_->StackPanels();
    LoadUserList();
    tabs_->Choose(0);
    Text1[0]->setFocus();
}

void frmcusi::EmptyBoxes(int first, int last) {
    for (int index = first; index <= last; ++index) Text1[index]->setText({});
}

void frmcusi::LoadUserList() {
    std::unique_ptr<data::RowSet> users = ReadRows(Text(kAllUsers));
    support::FillList(List1, users.get(), QStringLiteral("user_ID"));
}

void frmcusi::ListClicked() {
    if (tabs_->IsCurrent(1)) {
        Text1[3]->setText(List1->text());
        PickAccount();
    }
    if (tabs_->IsCurrent(2)) Text1[7]->setText(List1->text());
}

// The account as it stands when the operator picks it for a password change: the change is
// written only while its stored password is still this one, so that a new password another
// desk gave it meanwhile is not silently replaced. A click says nothing of a failed read
// (the change reads again and tells it); the change then rests on the row its old password
// is checked against.
void frmcusi::PickAccount() {
    pickedAccount_.reset();
    QString status;
    std::unique_ptr<data::RowSet> account =
        data::RunQuery(Text(kExactUser), {base::TrimBlanks(Text1[3]->text())}, status);
    if (!account) return;
    support::LoadedRow picked = support::LoadedRow::Column(*account, QStringLiteral("user_PWD"));
    if (!account->ReadFailed()) pickedAccount_ = std::move(picked);
    account->Close();
}

std::optional<bool> frmcusi::PasswordMatches(const QString& name, const QString& password,
                                             support::LoadedRow* matched) {
    std::unique_ptr<data::RowSet> accounts = ReadRows(Text(kExactUser), {name});
    if (!accounts) return std::nullopt;
    bool matches = false;
    for (; !accounts->AtEnd(); accounts->MoveNext()) {
        if (shared::VerifyPassword(password,
                                   accounts->Fields(QStringLiteral("user_PWD")).Value())) {
            if (!matches && matched)
                *matched = support::LoadedRow::Column(*accounts, QStringLiteral("user_PWD"));
            matches = true;
        }
    }
    accounts->Close();
    return matches;
}

bool frmcusi::ForgetRole(const QString& name) {
    // A database made before the roles (a server's whose desks may not add tables) has none.
    bool holds = false;
    QString status;
    if (!data::DatabaseHoldsTable(Text(kRolesTable), holds, status)) {
        status_ = status;
        ReportFailure();
        return false;
    }
    return !holds || RunAction(Text(kForgetRole), {name});
}

std::optional<QString> frmcusi::StoredPassword(const QString& password) {
    const QString hash = shared::HashPassword(password);
    if (!hash.isEmpty()) return hash;
    status_ = data::FailureStatus(Text(kHashFailed));
    ReportFailure();
    return std::nullopt;
}

void frmcusi::AddUser() {
    // A password of blanks alone is stored trimmed, that is empty, and would let anybody in.
    if (!support::AllEntered({support::Asked(shared::kUserName, Text1[0]->text(), Text1[0]),
                              {base::TrimBlanks(Text1[1]->text()), kPasswordEmpty, Text1[1]}}))
        return;
    if (Text1[1]->text() != Text1[2]->text()) {
        support::Hint(kPasswordsDiffer);
        EmptyBoxes(1, 2);
        Text1[1]->setFocus();
        return;
    }
    const QString name = base::TrimBlanks(Text1[0]->text());
    const std::optional<QString> hash = StoredPassword(Text1[1]->text());
    if (!hash) return;
    // Without the check a second account could take the name; nothing is written.
    support::AddOutcome outcome = support::AddOutcome::Failed;
    const bool kept = Write([&] {
        outcome = support::AddOutcome::Failed;
        if (!ForgetRole(name)) return false;
        outcome = AddUnlessTaken(Text(kUserById), {name}, Text(kUserTable),
                                 {name, *hash, QDateTime::currentDateTime()});
        return outcome == support::AddOutcome::Added;
    });
    if (!kept && outcome == support::AddOutcome::Added) outcome = support::AddOutcome::Failed;
    switch (outcome) {
        case support::AddOutcome::Failed:
            return;
        case support::AddOutcome::Taken:
            support::Warn(shared::kUserNameTaken);
            Text1[0]->setFocus();
            return;
        case support::AddOutcome::Added:
            break;
    }
    EmptyBoxes(0, 2);
    support::Hint(kAdded);
    LoadUserList();
}

void frmcusi::ChangePassword() {
    if (Text1[3]->text().isEmpty()) {
        support::Hint(kChooseUser);
        List1->setFocus();
        return;
    }
    if (!support::AllEntered({{Text1[4]->text(), kOldPasswordNeeded, Text1[4], kWarningTitle},
                              {base::TrimBlanks(Text1[5]->text()), kNewPasswordEmpty, Text1[5]}}))
        return;
    if (Text1[5]->text() != Text1[6]->text()) {
        support::Hint(kPasswordsDiffer);
        EmptyBoxes(5, 6);
        Text1[5]->setFocus();
        return;
    }
    const QString name = base::TrimBlanks(Text1[3]->text());
    support::LoadedRow checked;
    const std::optional<bool> matches = PasswordMatches(name, Text1[4]->text(), &checked);
    if (!matches) return;
    if (!*matches) {
        support::Warn(kWrongPassword);
        Text1[4]->setFocus();
        return;
    }
    const std::optional<QString> hash = StoredPassword(Text1[5]->text());
    if (!hash) return;
    // The old row goes only if the new one is written; an account another desk deleted since
    // its password was checked is not made again, nor one whose password another desk
    // changed since it was picked.
    switch (ModifyRows(Text(kExactUser), {name}, pickedAccount_.value_or(checked),
                       Text(kDeleteExactUser), {name}, Text(kUserTable),
                       {name, *hash, QDateTime::currentDateTime()})) {
        case support::ModifyOutcome::Failed:
            return;
        case support::ModifyOutcome::Gone:
            support::Warn(support::kModifiedRowGone);
            return;
        case support::ModifyOutcome::Changed:
            // The next try rests on the account as it now stands, with the password it now has.
            PickAccount();
            support::Warn(kChangedMeanwhile);
            Text1[4]->setFocus();
            return;
        case support::ModifyOutcome::Modified:
            break;
    }
    EmptyBoxes(3, 6);
    support::Hint(kModified);
}

void frmcusi::DeleteUser() {
    if (Text1[7]->text().isEmpty()) {
        support::Hint(kChooseUser);
        List1->setFocus();
        return;
    }
    if (Text1[7]->text() == shared::CurrentUser()) {
        support::Warn(kUserInUse);
        EmptyBoxes(7, 8);
        List1->setFocus();
        return;
    }
    if (!support::AllEntered({{Text1[8]->text(), kDeletePasswordNeeded, Text1[8], kWarningTitle}}))
        return;
    const QString name = base::TrimBlanks(Text1[7]->text());
    const std::optional<bool> matches = PasswordMatches(name, Text1[8]->text());
    if (!matches) return;
    if (!*matches) {
        support::Warn(kWrongPassword);
        Text1[8]->setFocus();
        return;
    }
    // The toolkit keeps the last administrator, whatever another desk removed or changed
    // meanwhile: the account then stays, and the operator is told why.
    if (!Write([&] {
            return RunAction(Text(kDeleteOtherUser), {name, shared::CurrentUser()}) &&
                   ForgetRole(name);
        }))
        return;
    EmptyBoxes(7, 8);
    support::Hint(kDeleted);
    LoadUserList();
}

QStringList frmcusi::BoundStatements() {
    QStringList statements;
    for (const char* statement :
         {kUserById, kExactUser, kDeleteExactUser, kDeleteOtherUser, kForgetRole})
        statements << Text(statement);
    return statements;
}

}  // namespace screens
