// The roles window: every account with its role, a teacher's classes, the save of all changes
// at once, and the saves it refuses (a class that does not exist, the last administrator, a
// change another desk saved meanwhile, an operator whose role may not give roles).

#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/main/frmMain.h"
#include "data/runquery.h"
#include "fixture/enginedb.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/history/frmhist.h"
#include "screens/roles/frmroles.h"
#include "screens/users/frmcusi.h"
#include "shared/passwords.h"
#include "shared/session.h"

using fixture::GridRows;
using fixture::Messages;
using fixture::Msg;
using screens::frmroles;

namespace {

const QString kHint = "提示";
const QString kWarning = "警告";
const QString kSaved = "操作员权限保存成功!";
const QString kRefused = "当前操作员没有此权限";
const QString kLastAdministrator =
    "这是最后一个管理员帐户，不能删除或改为其他角色：请先让另一个帐户成为管理员";
const QString kRolesInOrder =
    "select role_User, role_Name, role_Classes from role_Form "
    "order by role_User";

// The grid row of an account (row 0 is the header).
int RowOf(const frmroles& w, const QString& account) {
    const auto rows = GridRows(*w.grdRoles);
    for (int row = 0; row < rows.size(); ++row)
        if (rows.at(row).at(0) == account) return row + 1;
    return -1;
}

// Chooses an account in the grid and gives it a role, as the operator does.
void GiveRole(frmroles& w, const QString& account, const QString& role) {
    const int row = RowOf(w, account);
    QVERIFY2(row > 0, qPrintable(account));
    fixture::ClickCell(*w.grdRoles, row, 0);
    const int index = w.cboRole->findText(role);
    QVERIFY2(index >= 0, qPrintable(role));
    w.cboRole->setListIndex(index);
}

// Deletes an account in the accounts window, its password typed, as the operator does.
void DeleteAccount(screens::frmcusi& w, const QString& account, const QString& password) {
    QTest::mouseClick(w.Label2[2], Qt::LeftButton);
    const int index = static_cast<int>(fixture::ListItems(*w.List1).indexOf(account));
    QVERIFY2(index >= 0, qPrintable(account));
    w.List1->setListIndex(index);
    QCOMPARE(w.Text1[7]->text(), account);
    QTest::keyClicks(w.Text1[8]->editor(), password);
    QTest::mouseClick(w.Command5, Qt::LeftButton);
}

// Adds an account in the accounts window.
void AddAccount(screens::frmcusi& w, const QString& account, const QString& password) {
    QTest::mouseClick(w.Label2[0], Qt::LeftButton);
    QTest::keyClicks(w.Text1[0]->editor(), account);
    QTest::keyClicks(w.Text1[1]->editor(), password);
    QTest::keyClicks(w.Text1[2]->editor(), password);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
}

// A trigger that fails every removal of a role, on the engine the test runs on.
QStringList RoleRemovalFails() {
    if (!fixture::OnServer())
        return {
            "create trigger role_Form_refuses before delete on role_Form begin select "
            "raise(abort, 'the role stays'); end"};
    return {
        "create function role_refuses() returns trigger language plpgsql as $$ begin raise "
        "exception 'the role stays'; end $$",
        "create trigger role_Form_refuses before delete on role_Form for each row execute "
        "function role_refuses()"};
}

}  // namespace

class TestRolesWindow : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        db_->Exec("insert into class_Form values ('c1', '一班', '', ''), ('c2', '二班', '', '')");
        db_->Exec(
            "insert into user_Form values ('jiaowu', 'x', '2006-09-01 08:00:00'), "
            "('laoshi', 'x', '2006-09-01 08:00:00'), ('zhaxun', 'x', '2006-09-01 08:00:00')");
    }

    // Saves and expects exactly these messages and these rows of role_Form afterwards.
    void SaveAndExpect(frmroles& w, const Messages& messages, const QList<QStringList>& rows) {
        QTest::mouseClick(w.cmdSave, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), messages);
        QCOMPARE(db_->Rows(kRolesInOrder), rows);
    }

  private Q_SLOTS:
    void everyAccountIsShownWithItsRole() {
        db_->Exec(
            "insert into role_Form values ('jiaowu', '教务', ''), ('laoshi', '教师', 'c1,c2'), "
            "('zhaxun', '校长', '')");
        auto w = OpenWindow<frmroles>();
        QCOMPARE(w->windowTitle(), "操作员权限");
        // An account without a row is an administrator; a role the program does not know is
        // shown as the reader's, which is how the access check treats it.
        QCOMPARE(GridRows(*w->grdRoles), (QList<QStringList>{{"admin", "管理员", ""},
                                                             {"jiaowu", "教务", ""},
                                                             {"laoshi", "教师", "c1,c2"},
                                                             {"zhaxun", "查询", ""}}));
        QCOMPARE(fixture::ListItems(*w->cboRole), (QStringList{"管理员", "教务", "教师", "查询"}));
        fixture::ClickCell(*w->grdRoles, RowOf(*w, "laoshi"), 0);
        QCOMPARE(w->cboRole->text(), "教师");
        QCOMPARE(w->txtClasses->text(), "c1,c2");
        QVERIFY(w->txtClasses->isEnabled());
        fixture::ClickCell(*w->grdRoles, RowOf(*w, "jiaowu"), 0);
        QCOMPARE(w->txtClasses->text(), "");
        QVERIFY(!w->txtClasses->isEnabled());
    }

    void everyChangeIsSavedAtOnce() {
        db_->Exec("insert into role_Form values ('zhaxun', '查询', '')");
        auto w = OpenWindow<frmroles>();
        GiveRole(*w, "laoshi", "教师");
        fixture::TypeOver(w->txtClasses, "C2, c1");
        QCOMPARE(GridRows(*w->grdRoles).at(RowOf(*w, "laoshi") - 1),
                 (QStringList{"laoshi", "教师", "C2, c1"}));
        QVERIFY(w->grdRoles->cellMarked(RowOf(*w, "laoshi"), 1));
        QVERIFY(!w->grdRoles->cellMarked(RowOf(*w, "jiaowu"), 1));
        GiveRole(*w, "jiaowu", "教务");
        GiveRole(*w, "zhaxun", "管理员");
        // The class numbers are stored as the class table spells them, in the order typed.
        SaveAndExpect(
            *w, {Msg(kSaved, kHint)},
            {{"jiaowu", "教务", ""}, {"laoshi", "教师", "c2,c1"}, {"zhaxun", "管理员", ""}});
        QCOMPARE(GridRows(*w->grdRoles).at(RowOf(*w, "laoshi") - 1),
                 (QStringList{"laoshi", "教师", "c2,c1"}));
        QVERIFY(!w->grdRoles->cellMarked(RowOf(*w, "laoshi"), 1));
        recorder_->clear();
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("没有需要保存的修改!", kHint)});
    }

    void aTeachersClassesMustStand_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << ""
                              << "请输入教师 laoshi 所教班级的班号!";
        QTest::newRow("blanks and commas") << " , "
                                           << "请输入教师 laoshi 所教班级的班号!";
        QTest::newRow("unknown") << "c1,c9"
                                 << "班号 c9 不存在, 请检查教师 laoshi 的班级!";
    }
    void aTeachersClassesMustStand() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto w = OpenWindow<frmroles>();
        GiveRole(*w, "jiaowu", "教务");
        GiveRole(*w, "laoshi", "教师");
        fixture::TypeOver(w->txtClasses, typed);
        GiveRole(*w, "admin", "管理员");
        // Nothing is written, not even the other account's change; the teacher is shown again.
        SaveAndExpect(*w, {Msg(message, kHint)}, {});
        QCOMPARE(w->grdRoles->row(), RowOf(*w, "laoshi"));
        QTRY_VERIFY(w->txtClasses->hasFocus());
    }

    void theLastAdministratorStays_data() {
        QTest::addColumn<QStringList>("otherAdministrators");  // given the role by a row
        QTest::addColumn<bool>("saved");
        QTest::newRow("the only one") << QStringList{} << false;
        QTest::newRow("another by a row") << QStringList{"jiaowu"} << true;
    }
    void theLastAdministratorStays() {
        QFETCH(QStringList, otherAdministrators);
        QFETCH(bool, saved);
        db_->Exec("insert into role_Form values ('laoshi', '教师', 'c1'), ('zhaxun', '查询', '')");
        for (const QString& account : otherAdministrators)
            db_->Exec("insert into role_Form values (?, '管理员', '')", {account});
        if (otherAdministrators.isEmpty())
            db_->Exec("insert into role_Form values ('jiaowu', '教务', '')");
        const QList<QStringList> before = db_->Rows(kRolesInOrder);
        auto w = OpenWindow<frmroles>();
        // The signed-in administrator demotes itself.
        GiveRole(*w, "admin", "教务");
        if (!saved) {
            SaveAndExpect(*w, {Msg(kLastAdministrator, kWarning)}, before);
            return;
        }
        // With the operator's own new role, the rows after its own are written all the same.
        GiveRole(*w, "zhaxun", "教务");
        SaveAndExpect(*w, {Msg(kSaved, kHint)},
                      {{"admin", "教务", ""},
                       {"jiaowu", "管理员", ""},
                       {"laoshi", "教师", "c1"},
                       {"zhaxun", "教务", ""}});
    }

    void aRoleAnotherDeskSavedMeanwhileIsNotOverwritten() {
        auto w = OpenWindow<frmroles>();
        GiveRole(*w, "laoshi", "教师");
        fixture::TypeOver(w->txtClasses, "c1");
        GiveRole(*w, "jiaowu", "查询");
        db_->Exec("insert into role_Form values ('laoshi', '教务', '')");
        SaveAndExpect(*w,
                      {Msg("以下操作员的权限在读取之后已被其他用户修改, 本次没有保存任何修改:\n"
                           "laoshi\n窗口中已显示它们现在的权限, 请核对后再保存!",
                           kWarning)},
                      {{"laoshi", "教务", ""}});
        QCOMPARE(GridRows(*w->grdRoles).at(RowOf(*w, "laoshi") - 1),
                 (QStringList{"laoshi", "教务", ""}));
        QCOMPARE(GridRows(*w->grdRoles).at(RowOf(*w, "jiaowu") - 1),
                 (QStringList{"jiaowu", "管理员", ""}));
    }

    // The window is the data menu's for administrators; opened by another role all the same,
    // it writes nothing.
    void anOperatorWhoMayNotGiveRolesSavesNothing_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("教务") << "教务";
        QTest::newRow("教师") << "教师";
        QTest::newRow("查询") << "查询";
    }
    void anOperatorWhoMayNotGiveRolesSavesNothing() {
        QFETCH(QString, role);
        db_->Exec("insert into role_Form values ('jiaowu', '管理员', ''), (?, ?, 'c1')",
                  {shared::CurrentUser(), role});
        const QList<QStringList> before = db_->Rows(kRolesInOrder);
        auto w = OpenWindow<frmroles>();
        GiveRole(*w, "laoshi", "查询");
        SaveAndExpect(*w, {Msg(kRefused, kWarning)}, before);
    }

    // An account's role goes with it when the accounts window deletes it, in the same write:
    // a new account of the name starts as an administrator, as every new account does, and
    // so does one added under the name of a role an older version of the program left behind.
    // A role another account of the name still holds (the names differing in letter case
    // alone, which the access check reads alike) stays; a role that cannot be removed keeps
    // the account too.
    void anAccountsRoleGoesWithIt_data() {
        QTest::addColumn<QString>("action");  // "delete" or "add"
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("others");    // accounts beside admin, jiaowu and laoshi
        QTest::addColumn<bool>("roleFails");        // no role may be removed
        QTest::addColumn<QStringList>("accounts");  // user_ID after the action, in byte order
        QTest::addColumn<QString>("roleLeft");      // the role of "laoshi" afterwards, or ""
        QTest::newRow("deleted") << "delete"
                                 << "laoshi" << QStringList{} << false
                                 << QStringList{"admin", "jiaowu"} << "";
        QTest::newRow("another of the name stays")
            << "delete"
            << "LAOSHI" << QStringList{"LAOSHI"} << false
            << QStringList{"admin", "jiaowu", "laoshi"} << "教师";
        QTest::newRow("the role cannot go") << "delete"
                                            << "laoshi" << QStringList{} << true
                                            << QStringList{"admin", "jiaowu", "laoshi"} << "教师";
        QTest::newRow("a role left behind")
            << "add"
            << "xinren" << QStringList{} << false
            << QStringList{"admin", "jiaowu", "laoshi", "xinren"} << "教师";
    }
    void anAccountsRoleGoesWithIt() {
        QFETCH(QString, action);
        QFETCH(QString, account);
        QFETCH(QStringList, others);
        QFETCH(bool, roleFails);
        QFETCH(QStringList, accounts);
        QFETCH(QString, roleLeft);
        // Accounts whose passwords the window checks.
        QCOMPARE(shared::CurrentUser(), "admin");
        db_->Exec("delete from user_Form where user_ID in ('jiaowu', 'laoshi', 'zhaxun')");
        const QString hash = shared::HashPassword("pw");
        for (const QString& name : QStringList{"jiaowu", "laoshi"} + others)
            db_->Exec("insert into user_Form values ($1, $2, '2006-09-01 08:00:00')", {name, hash});
        db_->Exec(
            "insert into role_Form values ('laoshi', '教师', 'c1'), ('jiaowu', '教务', ''), "
            "('xinren', '教师', 'c2')");
        if (roleFails)
            for (const QString& sql : RoleRemovalFails()) db_->Exec(sql);
        auto w = OpenWindow<screens::frmcusi>();
        if (action == "delete")
            DeleteAccount(*w, account, "pw");
        else
            AddAccount(*w, account, "pw");
        if (roleFails) {
            QCOMPARE(recorder_->entries().size(), 1);
            QCOMPARE(recorder_->entries().at(0).title, kWarning);
        } else {
            QCOMPARE(recorder_->entries(),
                     Messages{Msg(action == "delete" ? "用户信息已经删除!" : "用户信息添加成功!",
                                  kHint)});
        }
        QStringList names;
        for (const QStringList& row :
             db_->Rows("select user_ID from user_Form order by user_ID collate \"C\""))
            names << row.at(0);
        QCOMPARE(names, accounts);
        QCOMPARE(db_->Rows("select role_Name from role_Form where role_User = 'laoshi'"),
                 roleLeft.isEmpty() ? QList<QStringList>{} : QList<QStringList>{{roleLeft}});
        if (action == "add")
            QCOMPARE(db_->Value("select count(*) from role_Form where role_User = $1", {account}),
                     "0");
        QCOMPARE(db_->Value("select role_Name from role_Form where role_User = 'jiaowu'"), "教务");
    }

    // A save of the roles is kept in the change history as the records' changes are: each
    // account whose role changed is one change by the operator (a modify of its row, or an
    // add), an account whose role stayed none, and the history window shows them under the
    // roles' caption.
    void aSaveOfTheRolesIsInTheHistory() {
        db_->Exec("insert into role_Form values ('jiaowu', '教务', ''), ('zhaxun', '查询', '')");
        const QString last = db_->Value("select coalesce(max(history_No), 0) from history_Form");
        auto w = OpenWindow<frmroles>();
        GiveRole(*w, "laoshi", "教师");
        fixture::TypeOver(w->txtClasses, "c1");
        GiveRole(*w, "jiaowu", "查询");
        SaveAndExpect(*w, {Msg(kSaved, kHint)},
                      {{"jiaowu", "查询", ""}, {"laoshi", "教师", "c1"}, {"zhaxun", "查询", ""}});
        const auto role = [](const QString& json) {
            const QJsonObject row = QJsonDocument::fromJson(json.toUtf8()).object();
            return row.isEmpty() ? QString("-")
                                 : row.value("role_User").toString() + "/" +
                                       row.value("role_Name").toString() + "/" +
                                       row.value("role_Classes").toString();
        };
        QList<QStringList> changes;
        for (const QStringList& entry :
             db_->Rows("select history_User, history_Table, history_Key, history_Old, history_New "
                       "from history_Form where history_No > $1 order by history_No",
                       {last}))
            changes << QStringList{entry[0], entry[1], entry[2], role(entry[3]), role(entry[4])};
        QCOMPARE(changes, (QList<QStringList>{
                              {"admin", "role_Form", "jiaowu", "jiaowu/教务/", "jiaowu/查询/"},
                              {"admin", "role_Form", "laoshi", "-", "laoshi/教师/c1"}}));

        auto history = OpenWindow<screens::frmhist>();
        history->tableList->setListIndex(history->tableList->findText("操作员权限"));
        QTest::mouseClick(history->queryButton, Qt::LeftButton);
        QStringList keys;
        QList<QStringList> roles;
        for (const QStringList& row : GridRows(*history->historyGrid)) {
            if (!row.at(2).isEmpty()) {
                QCOMPARE(row.at(2), "操作员权限");
                keys << row.at(3) + " " + row.at(4);
            }
            if (row.at(5) == "角色") roles << row.mid(6);
        }
        // Newest first, the rows given before the window was opened among them.
        QCOMPARE(keys, (QStringList{"laoshi 添加", "jiaowu 修改", "zhaxun 添加", "jiaowu 添加"}));
        QCOMPARE(roles,
                 (QList<QStringList>{
                     {"", "教师", ""}, {"教务", "查询", "*"}, {"", "查询", ""}, {"", "教务", ""}}));
    }

    // A database whose history was made before the roles' changes were kept gets their
    // triggers at its first use, and keeps them from then on.
    void anOlderDatabaseKeepsTheRolesChangesFromItsFirstUse() {
        if (fixture::OnServer()) {
            db_->Exec("drop trigger role_Form_changes on role_Form");
            db_->Exec("drop function quillon_roles_changed()");
        } else {
            db_->Exec("drop trigger role_Form_changes_insert");
            db_->Exec("drop trigger role_Form_changes_delete");
        }
        auto w = OpenWindow<frmroles>();
        GiveRole(*w, "zhaxun", "查询");
        SaveAndExpect(*w, {Msg(kSaved, kHint)}, {{"zhaxun", "查询", ""}});
        QCOMPARE(db_->Rows("select history_Table, history_Key from history_Form where "
                           "history_Table = 'role_Form'"),
                 (QList<QStringList>{{"role_Form", "zhaxun"}}));
    }

    // A server database made before the roles, whose desks may not add tables, has no roles'
    // table: the data menu's item says so and what to do, instead of the failure of a read,
    // and opens no window.
    void aDatabaseWithoutTheRolesTableIsToldSo() {
        QString status;
        data::RunQuery("select * from class_Form", {}, status);  // opened as it was made
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        db_->Exec("drop table role_Form");
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        fixture::Find<QAction>(&main, "rolesMenu")->trigger();
        QCOMPARE(recorder_->entries(),
                 Messages{Msg("这个数据库是在有操作员权限之前建立的，还没有存放权限的数据表，"
                              "本机登录数据库用的角色又不能添加数据表：请数据表的所有者用自己的"
                              "角色运行一次本程序（DatabaseServer 写上 user=所有者），之后才能"
                              "在这里设置权限。在此之前每个帐户都是管理员",
                              kWarning)});
        QCOMPARE(main.Workspace()->subWindowList().size(), 1);  // the welcome panel alone
    }
};

QTEST_MAIN(TestRolesWindow)
#include "test_frmroles.moc"
