#include "screens/roles/frmroles.h"

#include <QMdiArea>
#include <QRegularExpression>
#include <algorithm>

#include "base/text.h"
#include "data/schema.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "shared/access.h"
#include "shared/session.h"
#include "support/fills.h"
#include "support/required.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmroles";
constexpr auto kCaption = "操作员权限";
constexpr auto kAccountHeader = "用户名";
constexpr auto kRoleHeader = "角色";
constexpr auto kClassesHeader = "班级";
constexpr auto kRoleLabel = "角色";
constexpr auto kClassesLabel = "班级";
constexpr auto kClassesHint = "教师所教班级的班号, 多个班号用逗号分开";
constexpr auto kSaveCaption = "保  存";

constexpr auto kNothingToSave = "没有需要保存的修改!";
constexpr auto kSaved = "操作员权限保存成功!";
constexpr auto kNoClasses = "请输入教师 %1 所教班级的班号!";
constexpr auto kUnknownClass = "班号 %1 不存在, 请检查教师 %2 的班级!";
constexpr auto kNoRolesTable =
    "这个数据库是在有操作员权限之前建立的，还没有存放权限的数据表，本机登录数据库用的角色又不能"
    "添加数据表：请数据表的所有者用自己的角色运行一次本程序（DatabaseServer 写上 user=所有者），"
    "之后才能在这里设置权限。在此之前每个帐户都是管理员";
constexpr auto kChangedElsewhere =
    "以下操作员的权限在读取之后已被其他用户修改, 本次没有保存任何修改:\n%1\n"
    "窗口中已显示它们现在的权限, 请核对后再保存!";

// Every account, with its row of role_Form when it has one (the engine's own text equality
// matches them, as the access check's lookup does).
constexpr auto kAccountsWithRoles =
    "select user_ID, role_User, role_Name, role_Classes from user_Form "
    "left join role_Form on role_User = user_ID order by user_ID";
constexpr auto kAllClassNumbers = "select class_NO from class_Form";
// Only the changed accounts' rows are written again, each removed and written anew in the one
// write: the history keeps each as one change, and every other row stays as it stood. The
// engine's own text equality removes every row the access check would read for the account.
constexpr auto kDeleteRolesOf = "delete from role_Form where role_User=?";

enum Column { AccountCol, RoleCol, ClassesCol };

// The class numbers of a teacher as typed: commas (either width), the list comma or blanks
// between them; each once.
QStringList ClassNumbers(const QString& typed) {
    static const QRegularExpression separators(QStringLiteral("[,，、\\s]+"));
    QStringList numbers;
    for (const QString& number : typed.split(separators, Qt::SkipEmptyParts))
        if (!numbers.contains(number, Qt::CaseInsensitive)) numbers << number;
    return numbers;
}

// role_Form's classes column as the access check reads it: comma separated.
QString StoredClasses(const QString& column) {
    QStringList numbers;
    for (const QString& number : column.split(u',', Qt::SkipEmptyParts))
        if (!base::TrimBlanks(number).isEmpty()) numbers << base::TrimBlanks(number);
    return numbers.join(u',');
}

// What one account's row says, in the words the window shows: no row is an administrator, a
// name the program does not know a reader (as the access check treats them).
struct Stored {
    QString role;
    QString classes;  // a teacher's only
};

Stored StoredOf(data::RowSet& rows) {
    if (rows.Fields(1).IsNull()) return {shared::RoleName(shared::Role::Administrator), {}};
    const shared::Role role = shared::RoleNamed(rows.Fields(2).Trimmed());
    return {shared::RoleName(role),
            role == shared::Role::Teacher ? StoredClasses(rows.Fields(3).Text()) : QString()};
}

bool IsTeacher(const QString& role) { return role == shared::RoleName(shared::Role::Teacher); }

}  // namespace

bool frmroles::Account::changed() const {
    if (role != loadedRole) return true;
    return IsTeacher(role) && ClassNumbers(classes).join(u',') != loadedClasses;
}

frmroles::frmroles(QWidget* parent) : support::Screen({kName, kCaption, 7320, 5220}, parent) {
    BuildControls();
    On(grdRoles, &forms::FlexGrid::clicked, [this] { ShowAccount(); });
    On(cboRole, &forms::ComboBox::clicked, [this] { ChooseRole(); });
    On(txtClasses, &forms::TextBox::changed, [this] { TypeClasses(); });
    On(cmdSave, &forms::PushButton::clicked, [this] { Save(); });
}

frmroles::~frmroles() = default;

frmroles* frmroles::Open(QMdiArea* workspace) {
    if (!support::OwnTableStands(QLatin1String(data::kRolesTable), Text(kNoRolesTable)))
        return nullptr;
    return support::ShowOnce<frmroles>(workspace, 45, 435);
}

void frmroles::BuildControls() {
    grdRoles =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("grdRoles"), 120, 120, 7080, 3600);
    forms::PlainLabel(this, QStringLiteral("lblRole"), Text(kRoleLabel), 120, 3900, 500, 255);
    cboRole = forms::Place<forms::ComboBox>(this, QStringLiteral("cboRole"), 620, 3855, 1400, 300);
    forms::PlainLabel(this, QStringLiteral("lblClasses"), Text(kClassesLabel), 2250, 3900, 500,
                      255);
    txtClasses = forms::EntryBox(this, QStringLiteral("txtClasses"), 2750, 3855, 4450, 300, 200);
    forms::PlainLabel(this, QStringLiteral("lblClassesHint"), Text(kClassesHint), 2750, 4230, 4450,
                      255);
    cmdSave = forms::ActionButton(this, QStringLiteral("cmdSave"), Text(kSaveCaption), 6000, 4650,
                                  1200, 375);
    forms::SetTabOrder({grdRoles, cboRole, txtClasses, cmdSave});
}

void frmroles::loadScreen() {
    for (shared::Role role : {shared::Role::Administrator, shared::Role::Registrar,
                              shared::Role::Teacher, shared::Role::Reader})
        cboRole->addItem(shared::RoleName(role));
    LoadRoles();
    grdRoles->setFocus();
}

void frmroles::LoadRoles() {
    accounts_.clear();
    std::unique_ptr<data::RowSet> rows = ReadRows(Text(kAccountsWithRoles));
    for (; rows && !rows->AtEnd(); rows->MoveNext()) {
        const QString name = rows->Fields(0).Text();
        // An account with two rows (names differing in letter case only) is read as the
        // access check reads it: by the first.
        if (!accounts_.empty() && accounts_.back().name == name) continue;
        const Stored stored = StoredOf(*rows);
        accounts_.push_back({name, stored.role, stored.classes, stored.role, stored.classes});
    }
    if (rows) rows->Close();

    grdRoles->setFixedCols(0);
    support::PrepareGrid(grdRoles,
                         {{kAccountHeader, 2000}, {kRoleHeader, 1300}, {kClassesHeader, 3500}});
    grdRoles->beginFill();
    for (const Account& account : accounts_)
        grdRoles->addRow({account.name, account.role, account.classes});
    grdRoles->endFill();
    shown_ = -1;
    ShowRow(accounts_.empty() ? 0 : 1);
}

void frmroles::ShowRow(int row) {
    grdRoles->setRow(row);
    ShowAccount();
}

void frmroles::ShowAccount() {
    const int index = grdRoles->row() - 1;
    shown_ = index >= 0 && index < int(accounts_.size()) ? index : -1;
    showing_ = true;
    if (shown_ < 0) {
        cboRole->setListIndex(-1);
        txtClasses->setText(QString());
    } else {
        const Account& account = accounts_[shown_];
        cboRole->setListIndex(cboRole->findText(account.role));
        txtClasses->setText(IsTeacher(account.role) ? account.classes : QString());
    }
    showing_ = false;
    cboRole->setEnabled(shown_ >= 0);
    txtClasses->setEnabled(shown_ >= 0 && IsTeacher(accounts_[shown_].role));
}

void frmroles::ChooseRole() {
    if (showing_ || shown_ < 0 || cboRole->listIndex() < 0) return;
    Account& account = accounts_[shown_];
    account.role = cboRole->text();
    const bool teacher = IsTeacher(account.role);
    showing_ = true;
    txtClasses->setText(teacher ? account.classes : QString());
    showing_ = false;
    txtClasses->setEnabled(teacher);
    grdRoles->setTextMatrix(shown_ + 1, RoleCol, account.role);
    grdRoles->setTextMatrix(shown_ + 1, ClassesCol, teacher ? account.classes : QString());
    grdRoles->setCellMarked(shown_ + 1, RoleCol, account.changed());
}

void frmroles::TypeClasses() {
    if (showing_ || shown_ < 0) return;
    Account& account = accounts_[shown_];
    account.classes = txtClasses->text();
    grdRoles->setTextMatrix(shown_ + 1, ClassesCol, account.classes);
    grdRoles->setCellMarked(shown_ + 1, RoleCol, account.changed());
}

bool frmroles::CheckClasses(const QStringList& classNumbers) {
    for (size_t index = 0; index < accounts_.size(); ++index) {
        Account& account = accounts_[index];
        if (!account.changed() || !IsTeacher(account.role)) continue;
        const QStringList typed = ClassNumbers(account.classes);
        QString unknown;
        QStringList numbers;
        for (const QString& number : typed) {
            const auto stored = std::find_if(
                classNumbers.begin(), classNumbers.end(), [&number](const QString& known) {
                    return known.compare(number, Qt::CaseInsensitive) == 0;
                });
            if (stored == classNumbers.end()) {
                unknown = number;
                break;
            }
            numbers << *stored;  // as the class table spells it
        }
        if (typed.isEmpty() || !unknown.isEmpty()) {
            forms::MsgBox(typed.isEmpty() ? Text(kNoClasses).arg(account.name)
                                          : Text(kUnknownClass).arg(unknown, account.name),
                          Text(support::kHintTitle));
            ShowRow(int(index) + 1);
            txtClasses->setFocus();
            return false;
        }
        account.classes = numbers.join(u',');
    }
    return true;
}

void frmroles::Save() {
    QString why;
    if (!shared::May(shared::Operation::Roles, why)) {
        forms::MsgBox(why, Text(support::kWarningTitle));
        return;
    }
    if (std::none_of(accounts_.begin(), accounts_.end(),
                     [](const Account& account) { return account.changed(); })) {
        support::Hint(kNothingToSave);
        return;
    }
    QStringList classNumbers;
    std::unique_ptr<data::RowSet> classes = ReadRows(Text(kAllClassNumbers));
    if (!classes) return;
    for (; !classes->AtEnd(); classes->MoveNext()) classNumbers << classes->Fields(0).Trimmed();
    classes->Close();
    if (!CheckClasses(classNumbers)) return;

    QStringList changedElsewhere;
    Outcome outcome = Outcome::Failed;
    const bool kept = Write([&] {
        changedElsewhere.clear();
        outcome = WriteRoles(changedElsewhere);
        return outcome == Outcome::Saved;
    });
    if (!kept && outcome == Outcome::Saved) outcome = Outcome::Failed;
    // Told once the transaction has ended, so that no box stands open while the lock is held.
    switch (outcome) {
        case Outcome::Saved:
            support::Hint(kSaved);
            LoadRoles();
            Q_EMIT saved();
            break;
        case Outcome::Changed:
            LoadRoles();
            forms::MsgBox(Text(kChangedElsewhere).arg(changedElsewhere.join(u'\n')),
                          Text(support::kWarningTitle));
            break;
        case Outcome::Failed:
            // The failure, or the refusal, has been told: a role that may not write the roles,
            // or a save that would leave no administrator (the toolkit asks the access layer
            // once the steps have run, under the write lock).
            break;
    }
}

frmroles::Outcome frmroles::WriteRoles(QStringList& changedElsewhere) {
    struct Row {
        QString user;
        QString role;
        QString classes;
    };
    // Run inside the write: what was loaded is checked and the changes written in one step for
    // every other writer, and a run given up on a server starts again from the reads.
    struct Now {
        QString name;
        Stored stored;
    };
    std::vector<Now> current;
    std::unique_ptr<data::RowSet> now = ReadRows(Text(kAccountsWithRoles));
    if (!now) return Outcome::Failed;
    for (; !now->AtEnd(); now->MoveNext()) {
        const QString name = now->Fields(0).Text();
        if (current.empty() || current.back().name != name)
            current.push_back({name, StoredOf(*now)});
    }
    now->Close();

    for (const Account& account : accounts_) {
        if (!account.changed()) continue;
        const auto stands = std::find_if(current.begin(), current.end(), [&account](const Now& n) {
            return n.name == account.name;
        });
        // Removed, or given another role, by another desk since this window read it.
        if (stands == current.end() || stands->stored.role != account.loadedRole ||
            stands->stored.classes != account.loadedClasses)
            changedElsewhere << account.name;
    }
    // Nothing has been written: a write whose steps return false keeps nothing.
    if (!changedElsewhere.isEmpty()) return Outcome::Changed;

    std::vector<Row> rows;
    for (const Account& account : accounts_)
        if (account.changed())
            rows.push_back({account.name, account.role,
                            IsTeacher(account.role) ? account.classes : QString()});
    // Every write asks the access check, which reads this very table: the signed-in operator's
    // own row goes in last, so that a new role of the operator's own does not refuse the rows
    // of the others (its old row, removed with the others first, leaves it an administrator
    // meanwhile, as the save requires it to be).
    const QString self = shared::CurrentUser();
    std::stable_partition(rows.begin(), rows.end(), [&self](const Row& row) {
        return row.user.compare(self, Qt::CaseInsensitive) != 0;
    });
    for (const Row& row : rows)
        if (!RunAction(Text(kDeleteRolesOf), {row.user})) return Outcome::Failed;
    {
        // The appends share one opening of the table; it ends before the commit.
        Appender roles(*this, QLatin1String(data::kRolesTable));
        for (const Row& row : rows)
            if (!roles.Append({row.user, row.role, row.classes})) return Outcome::Failed;
    }
    return Outcome::Saved;
}

QStringList frmroles::BoundStatements() { return {Text(kDeleteRolesOf)}; }

}  // namespace screens
