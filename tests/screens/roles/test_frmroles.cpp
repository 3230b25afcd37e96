// The roles window: every account with its role, a teacher's classes, the save of all changes
// at once, and the saves it refuses (a class that does not exist, the last administrator, a
// change another desk saved meanwhile, an operator whose role may not give roles).

#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/roles/frmroles.h"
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
};

QTEST_MAIN(TestRolesWindow)
#include "test_frmroles.moc"
