// What each role finds in the main window's menus: the items it may open, the others disabled
// with the reason as their tooltip; and, through the real windows the menus open, a sample of
// what each role may do there: allowed, or refused with nothing written and the operator told.

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>
#include <vector>

#include "core/main/frmMain.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/classes/frmclai.h"
#include "screens/history/frmhist.h"
#include "screens/lookup/frmsumi.h"
#include "screens/roles/frmroles.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "shared/session.h"

using fixture::GridRows;
using fixture::Messages;
using fixture::Msg;

namespace {

const QString kWarning = "警告";
const QString kRefused = "当前操作员没有此权限";

// Every item of the menus that a role may find closed, with the roles it is kept for.
struct Closed {
    const char* menuName;
    const char* openTo;  // as the tooltip names them
};
using Items = std::vector<Closed>;
const Items kAdministrators = {{"cusiMenu", "管理员"},
                               {"backupMenu", "管理员"},
                               {"restoreMenu", "管理员"},
                               {"rolesMenu", "管理员"},
                               {"signinsMenu", "管理员"}};
const Items kRecordKeepers = {{"importStudentsMenu", "管理员、教务"},
                              {"importScoresMenu", "管理员、教务"},
                              {"importClassesMenu", "管理员、教务"}};
const Items kEveryClassReaders = {{"claiMenu", "管理员、教务、查询"},
                                  {"couiMenu", "管理员、教务、查询"},
                                  {"prpiMenu", "管理员、教务、查询"},
                                  {"historyMenu", "管理员、教务、查询"}};
const Items kScoreKeepers = {{"classScoresMenu", "管理员、教务、教师"}};
// Open to every role.
constexpr const char* kEveryone[] = {"stsiMenu",        "scoiMenu",        "sumiMenu",
                                     "findStudentMenu", "scoreStatsMenu",  "scoreSheetMenu",
                                     "reportCardMenu",  "registerCardMenu"};

template <class Window>
Window* Shown(core::frmMain& main, const QString& menuName) {
    fixture::Find<QAction>(&main, menuName)->trigger();
    QMdiSubWindow* window = main.OpenScreen(menuName);
    return window ? qobject_cast<Window*>(window->widget()) : nullptr;
}

template <class Window>
Window* InWorkspace(core::frmMain& main) {
    for (QMdiSubWindow* window : main.Workspace()->subWindowList())
        if (auto* found = qobject_cast<Window*>(window->widget())) return found;
    return nullptr;
}

}  // namespace

class TestMenuAccess : public fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<core::frmMain> main_;

    void SetUp() override {
        db_->Exec("insert into class_Form values ('c1', '一班', '', ''), ('c2', '二班', '', '')");
        db_->Exec("insert into student_Form (student_NO, student_Cla) values ('s1', 'c1')");
        db_->Exec("insert into class_Cour values ('c1', '数学')");
        db_->Exec("insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '80')");
        db_->Exec("insert into user_Form values ('boss', 'x', '2006-09-01 08:00:00')");
    }
    void TearDown() override { main_.reset(); }

    // Signs the fixture's operator in with `role` (empty: no row, an administrator); another
    // account stays an administrator, so that the roles keep one.
    void SignInAs(const QString& role) {
        if (!role.isEmpty())
            db_->Exec("insert into role_Form values (?, ?, 'c1')", {shared::CurrentUser(), role});
        main_ = std::make_unique<core::frmMain>(menu::Screens(), menu::DataCommands(),
                                                menu::TeachCommands());
        if (!fixture::ShowActive(main_.get())) qFatal("the main window did not become active");
    }

    QAction* Item(const char* menuName) const {
        return fixture::Find<QAction>(main_.get(), QString::fromLatin1(menuName));
    }

    QList<QList<QStringList>> Records() const {
        return {db_->Rows("select * from class_Form order by class_NO"),
                db_->Rows("select * from score_Form order by score_NO"),
                db_->Rows("select * from student_Form order by student_NO"),
                db_->Rows("select * from role_Form order by role_User")};
    }

    // The operator adds class c8 on the classes screen.
    void AddClass() {
        auto* w = Shown<screens::frmclai>(*main_, "claiMenu");
        QVERIFY(w);
        QTest::keyClicks(w->Text1[0]->editor(), "c8");
        w->Text1[1]->setText("八班");
        w->Text1[2]->setText("钱");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
    }

    // The operator changes the score k1 to 95 on the scores screen.
    void ModifyScore() {
        auto* w = Shown<screens::frmscoi>(*main_, "scoiMenu");
        QVERIFY(w);
        QTest::mouseClick(w->Option1[1], Qt::LeftButton);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QTest::mouseClick(w->Option1[2], Qt::LeftButton);
        QCOMPARE(GridRows(*w->MSFlexGrid1).value(0).value(0), "k1");
        fixture::ClickCell(*w->MSFlexGrid1, 1, 1);
        fixture::TypeOver(w->Text3[2], "95");
        QTest::mouseClick(w->Command5, Qt::LeftButton);
    }

    // The operator deletes the student s1 on the register's delete tab.
    void DeleteStudent() {
        auto* w = Shown<screens::frmstsi>(*main_, "stsiMenu");
        QVERIFY(w);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QTest::mouseClick(w->Label1[3], Qt::LeftButton);
        QCOMPARE(GridRows(*w->MSFlexGrid1).value(0).value(0), "s1");
        fixture::ClickCell(*w->MSFlexGrid1, 1, 0);
        QTest::mouseClick(w->Command4, Qt::LeftButton);
    }

    // The operator makes boss a reader in the roles window, opened from the data menu or,
    // for a role whose menu keeps it closed, made all the same.
    void GiveRole() {
        Item("rolesMenu")->trigger();
        auto* w = InWorkspace<screens::frmroles>(*main_);
        std::unique_ptr<screens::frmroles> made;
        if (!w) {
            made = std::make_unique<screens::frmroles>();
            QVERIFY(fixture::ShowActive(made.get()));
            w = made.get();
        }
        const auto rows = GridRows(*w->grdRoles);
        int row = 0;
        while (row < rows.size() && rows.at(row).at(0) != "boss") ++row;
        QVERIFY(row < rows.size());
        fixture::ClickCell(*w->grdRoles, row + 1, 0);
        w->cboRole->setListIndex(w->cboRole->findText("查询"));
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
    }

  private Q_SLOTS:
    void eachRoleFindsOnlyItsItemsOpen_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("closed");  // menu name, then the tooltip's roles
        const auto row = [](const char* role, std::initializer_list<Items> lists) {
            QStringList closed;
            for (const Items& list : lists)
                for (const Closed& item : list)
                    closed << QString::fromLatin1(item.menuName) << QString::fromUtf8(item.openTo);
            QTest::newRow(*role ? role : "(no row)") << QString::fromUtf8(role) << closed;
        };
        row("", {});
        row("管理员", {});
        row("教务", {kAdministrators});
        row("教师", {kAdministrators, kRecordKeepers, kEveryClassReaders});
        row("查询", {kAdministrators, kRecordKeepers, kScoreKeepers});
    }
    void eachRoleFindsOnlyItsItemsOpen() {
        QFETCH(QString, role);
        QFETCH(QStringList, closed);
        SignInAs(role);
        const QString shownRole = role.isEmpty() ? QString("管理员") : role;
        QStringList every;
        for (const Items& list :
             {kAdministrators, kRecordKeepers, kEveryClassReaders, kScoreKeepers})
            for (const Closed& item : list) every << item.menuName;
        for (const char* name : kEveryone) every << name;
        for (const QString& name : every) {
            QAction* action = Item(name.toLatin1().constData());
            const qsizetype at = closed.indexOf(name);
            if (at < 0) {
                QVERIFY2(action->isEnabled(), qPrintable(name));
                QVERIFY2(!action->toolTip().contains("不能使用"), qPrintable(name));
            } else {
                QVERIFY2(!action->isEnabled(), qPrintable(name));
                QCOMPARE(action->toolTip(),
                         QString("%1不能使用此项, 仅限%2").arg(shownRole, closed.at(at + 1)));
            }
        }
    }

    // The menu bar shows a closed item's reason where the pointer rests, as the menus do;
    // an open one shows none.
    void theMenuBarShowsWhyAnItemIsClosed() {
        SignInAs("教师");
        QMenuBar* bar = main_->menuBar();
        const auto rest = [bar](const char* menuName) {
            const QPoint at =
                bar->actionGeometry(fixture::Find<QAction>(bar->window(), menuName)).center();
            QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
            QApplication::sendEvent(bar, &help);
        };
        rest("scoiMenu");
        QVERIFY(!QToolTip::isVisible());
        rest("claiMenu");
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), "教师不能使用此项, 仅限管理员、教务、查询");
    }

    // A closed item opens nothing, however it is triggered.
    void aClosedItemOpensNothing() {
        SignInAs("教师");
        Item("claiMenu")->trigger();
        Item("historyMenu")->trigger();
        QCOMPARE(main_->OpenScreen("claiMenu"), nullptr);
        QVERIFY(!InWorkspace<screens::frmroles>(*main_));
        QCOMPARE(main_->Workspace()->subWindowList().size(), 1);  // the welcome panel alone
        QVERIFY(recorder_->entries().isEmpty());
    }

    // F6 on the personal record leads to the student's history only for the roles whose menus
    // open the history window.
    void theHistoryKeyFollowsTheHistoryMenu_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << QString() << true;
        QTest::newRow("registrar") << QStringLiteral("教务") << true;
        QTest::newRow("reader") << QStringLiteral("查询") << true;
        QTest::newRow("teacher") << QStringLiteral("教师") << false;
    }
    void theHistoryKeyFollowsTheHistoryMenu() {
        QFETCH(QString, role);
        QFETCH(bool, opens);
        SignInAs(role);
        auto* record = Shown<screens::frmsumi>(*main_, "sumiMenu");
        QVERIFY(record);
        fixture::TypeOver(record->Text1[0], "s1");
        QTest::keyClick(record->Text1[0]->editor(), Qt::Key_F6);
        auto* history = InWorkspace<screens::frmhist>(*main_);
        QCOMPARE(history != nullptr, opens);
        if (opens) {
            QCOMPARE(history->studentBox->text(), "s1");
            QVERIFY(recorder_->entries().isEmpty());
        } else {
            QCOMPARE(recorder_->entries(), Messages{Msg(kRefused, kWarning)});
        }
    }

    // Until the operator comes to the menus, they are as the role stood at sign-in; a role
    // given meanwhile from another desk is the one the data menu's commands ask.
    void aRoleGivenMeanwhileIsTheOneAsked() {
        SignInAs("");
        db_->Exec("insert into role_Form values (?, '教务', '')", {shared::CurrentUser()});
        QVERIFY(Item("rolesMenu")->isEnabled());
        Item("rolesMenu")->trigger();
        QVERIFY(!InWorkspace<screens::frmroles>(*main_));
        QCOMPARE(recorder_->entries(), Messages{Msg(kRefused, kWarning)});
    }

    // An administrator who gives itself another role finds its menus changed at once.
    void theMenusFollowARoleJustSaved() {
        SignInAs("");
        Item("rolesMenu")->trigger();
        auto* w = InWorkspace<screens::frmroles>(*main_);
        QVERIFY(w);
        fixture::ClickCell(*w->grdRoles, 1, 0);
        QCOMPARE(w->grdRoles->textMatrix(1, 0), "admin");
        w->cboRole->setListIndex(w->cboRole->findText("教务"));
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("操作员权限保存成功!", "提示")});
        QVERIFY(!Item("rolesMenu")->isEnabled());
        QCOMPARE(Item("rolesMenu")->toolTip(), "教务不能使用此项, 仅限管理员");
        QVERIFY(Item("claiMenu")->isEnabled());
    }

    // A role another desk changes shows in the menus as soon as the operator comes to them:
    // the window activated again, the pointer on the menu bar, a menu opened; narrowed, and
    // widened again.
    void theMenusFollowARoleChangedAtAnotherDesk_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("window activated") << "window activated";
        QTest::newRow("pointer on the menu bar") << "pointer on the menu bar";
        QTest::newRow("data menu opened") << "dataMenu";
        QTest::newRow("teaching menu opened") << "teachMenu";
    }
    void theMenusFollowARoleChangedAtAnotherDesk() {
        QFETCH(QString, way);
        SignInAs("");
        QWidget elsewhere;
        const auto comeToTheMenus = [&] {
            if (way == "window activated") {
                QVERIFY(fixture::ShowActive(&elsewhere));
                elsewhere.hide();
                QVERIFY(fixture::ShowActive(main_.get()));
            } else if (way == "pointer on the menu bar") {
                QMenuBar* bar = main_->menuBar();
                const QPointF at(bar->rect().center());
                QEnterEvent enter(at, at, bar->mapToGlobal(at));
                QApplication::sendEvent(bar, &enter);
            } else {
                auto* menu = fixture::Find<QMenu>(main_.get(), way);
                menu->popup(main_->mapToGlobal(QPoint(0, 0)));
                menu->close();
            }
        };
        db_->Exec("insert into role_Form values (?, '教务', '')", {shared::CurrentUser()});
        QVERIFY(Item("rolesMenu")->isEnabled());
        comeToTheMenus();
        QVERIFY(!Item("rolesMenu")->isEnabled());
        QCOMPARE(Item("rolesMenu")->toolTip(), "教务不能使用此项, 仅限管理员");
        QVERIFY(!Item("cusiMenu")->isEnabled());
        QVERIFY(Item("claiMenu")->isEnabled());
        db_->Exec("delete from role_Form where role_User = ?", {shared::CurrentUser()});
        comeToTheMenus();
        QVERIFY(Item("rolesMenu")->isEnabled());
        QVERIFY(Item("cusiMenu")->isEnabled());
        QVERIFY(recorder_->entries().isEmpty());
    }

    void eachRoleDoesOnlyWhatItMay_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char* role, const char* action, bool allowed) {
            QTest::addRow("%s %s", *role ? role : "(no row)", action)
                << QString::fromUtf8(role) << QString::fromUtf8(action) << allowed;
        };
        row("", "add class", true);
        row("", "modify score", true);
        row("", "give role", true);
        row("", "delete student", true);
        row("教务", "delete student", true);
        row("教师", "delete student", false);
        row("查询", "delete student", false);
        row("教务", "add class", true);
        row("教务", "modify score", true);
        row("教务", "give role", false);
        row("教师", "modify score", true);
        row("教师", "give role", false);
        row("查询", "add class", false);
        row("查询", "modify score", false);
        row("查询", "give role", false);
    }
    void eachRoleDoesOnlyWhatItMay() {
        QFETCH(QString, role);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        SignInAs(role);
        const QList<QList<QStringList>> before = Records();
        if (action == "add class") AddClass();
        if (action == "modify score") ModifyScore();
        if (action == "give role") GiveRole();
        if (action == "delete student") DeleteStudent();
        if (QTest::currentTestFailed()) return;
        if (allowed) {
            QVERIFY(Records() != before);
            for (const auto& entry : recorder_->entries())
                QVERIFY2(entry.text != kRefused, qPrintable(entry.text));
        } else {
            QCOMPARE(recorder_->entries(), Messages{Msg(kRefused, kWarning)});
            QCOMPARE(Records(), before);
        }
    }
};

QTEST_MAIN(TestMenuAccess)
#include "test_menuaccess.moc"
