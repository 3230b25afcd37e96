// The sign-in log: written by the real sign-in dialog for every attempt, read in its window
// from the "数据" menu, exported through the grid's own menu, pruned with the history.

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include "core/login/frmLogin.h"
#include "core/main/frmMain.h"
#include "data/backup.h"
#include "data/engine.h"
#include "data/runquery.h"
#include "data/server.h"
#include "fixture/enginedb.h"
#include "fixture/screentest.h"
#include "fixture/tool.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/label.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/signins/frmsignins.h"
#include "shared/passwords.h"
#include "shared/session.h"

using fixture::GridRows;
using forms::MessageRecorder;
using forms::MsgIcon;
using screens::frmsignins;

namespace {

const QString kNoSuchUser = "没有这个用户，请重新输入用户名!";
const QString kWrongPassword = "输入密码不正确，请重新输入！";
const QString kNotLogged = "这次登录没能记入登录记录（";

MessageRecorder::Entry Warning(const QString& text) { return {text, "警告", MsgIcon::Warning}; }

// What the log holds, oldest first: number, name, outcome, desk, role.
constexpr auto kLogRows =
    "select signin_No, signin_User, signin_Outcome, signin_Desk, signin_Role from signin_Form "
    "order by signin_No";

frmsignins* SignInsWindow(core::frmMain& main) {
    for (QMdiSubWindow* window : main.Workspace()->subWindowList())
        if (auto* log = qobject_cast<frmsignins*>(window->widget())) return log;
    return nullptr;
}

}  // namespace

class TestSignIns : public fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<core::frmLogin> OpenLogin() {
        auto login = std::make_unique<core::frmLogin>();
        if (!fixture::ShowActive(login.get())) qFatal("the login dialog did not become active");
        return login;
    }
    // Picks `name` in the list and tries `password` with OK, as the operator does.
    static void Attempt(core::frmLogin& login, const QString& name, const QString& password) {
        login.txtUserName->setListIndex(login.txtUserName->findText(name));
        QCOMPARE(login.txtUserName->text(), name);
        login.txtPassword->setText({});
        QTest::keyClicks(login.txtPassword->editor(), password);
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
    }

    // An account of the register's role beside the fixture's administrator, and one that is
    // gone by the time its name is tried.
    void SetUp() override {
        db_->Exec("insert into user_Form values ('jw', ?, '2006-01-01 00:00:00')",
                  {shared::HashPassword("jw pass")});
        db_->Exec("insert into user_Form values ('gone', ?, '2006-01-01 00:00:00')",
                  {shared::HashPassword("gone pass")});
        db_->Exec("insert into role_Form values ('jw', '教务', '')");
    }

    // Rows of the log as the window would see them, seeded past the program.
    void SeedLog() {
        const QList<QStringList> rows = {
            {"1", "2024-01-01 08:00:00", "jw", "失败", "desk-a", ""},
            {"2", "2024-01-01 08:00:10", "jw", "成功", "desk-a", "教务"},
            {"3", "2024-01-02 09:30:00", "admin", "成功", "desk-b", "管理员"},
            {"4", "2024-03-01 07:15:00", "nobody", "失败", "desk-b", ""},
        };
        for (const QStringList& row : rows)
            db_->Exec("insert into signin_Form values (?, ?, ?, ?, ?, ?)", row);
    }

    frmsignins* OpenFromMenu(core::frmMain& main) {
        fixture::Find<QAction>(&main, "signinsMenu")->trigger();
        return SignInsWindow(main);
    }

  private Q_SLOTS:
    // Three refused attempts end the dialog; the next start signs in. Each is in the log with
    // the name given, never the password; a refusal reads the same whether the name is an
    // account's ("jw") or not ("gone", removed after the list was read).
    void threeRefusalsAndOneSignInAreLogged() {
        {
            auto login = OpenLogin();
            db_->Exec("delete from user_Form where user_ID = 'gone'");
            Attempt(*login, "gone", "gone pass");
            Attempt(*login, "jw", "wrong");
            Attempt(*login, "jw", "jw pas");
            QVERIFY(login->isHidden());
            QVERIFY(!login->OK);
            QCOMPARE(recorder_->entries(),
                     (QList<MessageRecorder::Entry>{Warning(kNoSuchUser), Warning(kWrongPassword),
                                                    Warning(kWrongPassword)}));
        }
        recorder_->clear();
        auto login = OpenLogin();
        Attempt(*login, "jw", " jw pass ");
        QVERIFY(login->OK);
        QCOMPARE(shared::CurrentUser(), "jw");
        QVERIFY(recorder_->entries().isEmpty());
        // The clock is read once, after the attempts: each is logged at a time of this run, at
        // or before it, and in the order the attempts were made.
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);

        const QString desk = QSysInfo::machineHostName();
        QCOMPARE(db_->Rows(kLogRows), (QList<QStringList>{{"1", "gone", "失败", desk, ""},
                                                          {"2", "jw", "失败", desk, ""},
                                                          {"3", "jw", "失败", desk, ""},
                                                          {"4", "jw", "成功", desk, "教务"}}));
        QDateTime before = end.addDays(-1);
        for (const QStringList& row :
             db_->Rows("select signin_Time from signin_Form order by signin_No")) {
            const QDateTime at = QDateTime::fromString(row.first(), "yyyy-MM-dd HH:mm:ss");
            QVERIFY2(at.isValid() && at >= before && at <= end, qPrintable(row.first()));
            before = at;
        }
        // No column holds a password, typed or stored.
        for (const QStringList& row : db_->Rows("select * from signin_Form"))
            for (const QString& cell : row) QVERIFY2(!cell.contains("pass"), qPrintable(cell));
    }

    // A log that cannot be written neither keeps the operator out nor passes in silence: the
    // attempt goes as the accounts say, and a warning says that it was not logged.
    void aLogThatCannotBeWrittenIsToldAndLocksNobodyOut() {
        if (fixture::OnServer()) {
            db_->Exec(
                "create function refuse_signin() returns trigger language plpgsql as $$ begin "
                "raise exception 'the log refuses'; end $$");
            db_->Exec(
                "create trigger refuse_signin before insert on signin_Form for each row execute "
                "function refuse_signin()");
        } else {
            db_->Exec(
                "create trigger refuse_signin before insert on signin_Form begin select "
                "raise(abort, 'the log refuses'); end");
        }
        auto login = OpenLogin();
        Attempt(*login, "jw", "wrong");
        QCOMPARE(recorder_->entries().size(), 2);
        const MessageRecorder::Entry told = recorder_->entries().first();
        QVERIFY2(told.text.startsWith(kNotLogged) && told.text.contains("the log refuses"),
                 qPrintable(told.text));
        QCOMPARE(told.title, "警告");
        QCOMPARE(told.icon, MsgIcon::Warning);
        QCOMPARE(recorder_->entries().last(), Warning(kWrongPassword));
        QVERIFY(!login->isHidden());

        recorder_->clear();
        Attempt(*login, "jw", "jw pass");
        QVERIFY(login->OK);
        QVERIFY(login->isHidden());
        QCOMPARE(shared::CurrentUser(), "jw");
        QCOMPARE(recorder_->entries().size(), 1);
        QVERIFY(recorder_->entries().first().text.startsWith(kNotLogged));
        QCOMPARE(db_->Value("select count(*) from signin_Form"), "0");
    }

    // A database made before the log gets its table at the program's first statement.
    void anOlderDatabaseGetsTheLogOnFirstUse() {
        db_->Exec("drop table signin_Form");
        auto login = OpenLogin();
        Attempt(*login, "admin", fixture::kPassword);
        QVERIFY(login->OK);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(db_->Rows("select signin_User, signin_Outcome, signin_Role from signin_Form"),
                 (QList<QStringList>{{"admin", "成功", "管理员"}}));
    }

    // From the data menu: the newest first, narrowed by the name given and by days, the last
    // day counted whole.
    void theWindowNarrowsByNameAndDays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("count");
        QTest::newRow("everything") << ""
                                    << ""
                                    << ""
                                    << QStringList{"2024-03-01 07:15:00", "2024-01-02 09:30:00",
                                                   "2024-01-01 08:00:10", "2024-01-01 08:00:00"}
                                    << "共 4 次登录, 其中 2 次失败";
        QTest::newRow("a name, any case")
            << "JW"
            << ""
            << "" << QStringList{"2024-01-01 08:00:10", "2024-01-01 08:00:00"}
            << "共 2 次登录, 其中 1 次失败";
        QTest::newRow("from a day on")
            << ""
            << "2024-01-02"
            << "" << QStringList{"2024-03-01 07:15:00", "2024-01-02 09:30:00"}
            << "共 2 次登录, 其中 1 次失败";
        QTest::newRow("up to a whole day")
            << ""
            << ""
            << "2024-01-02"
            << QStringList{"2024-01-02 09:30:00", "2024-01-01 08:00:10", "2024-01-01 08:00:00"}
            << "共 3 次登录, 其中 1 次失败";
        QTest::newRow("one day, one name")
            << "admin"
            << "2024-1-2"
            << "2024-01-02" << QStringList{"2024-01-02 09:30:00"} << "共 1 次登录, 其中 0 次失败";
        QTest::newRow("nobody there") << "jw"
                                      << "2024-02-01"
                                      << "" << QStringList{} << "共 0 次登录, 其中 0 次失败";
    }
    void theWindowNarrowsByNameAndDays() {
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, times);
        QFETCH(QString, count);
        SeedLog();
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmsignins* w = OpenFromMenu(main);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "登录记录");
        QCOMPARE(fixture::GridRow(*w->grdSignins, 0),
                 (QStringList{"时间", "用户名", "结果", "电脑", "角色"}));
        QCOMPARE(GridRows(*w->grdSignins).first(),
                 (QStringList{"2024-03-01 07:15:00", "nobody", "失败", "desk-b", ""}));
        fixture::TypeOver(w->nameBox, name);
        fixture::TypeOver(w->fromBox, from);
        fixture::TypeOver(w->toBox, to);
        QTest::mouseClick(w->queryButton, Qt::LeftButton);
        QStringList shown;
        for (const QStringList& row : GridRows(*w->grdSignins)) shown << row.first();
        QCOMPARE(shown, times);
        QCOMPARE(w->countLabel->text(), count);
        QVERIFY(recorder_->entries().isEmpty());
    }

    // A day that is no date is refused before anything is read; the grid stays as it was.
    void aWrongDayIsRefused() {
        SeedLog();
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmsignins* w = OpenFromMenu(main);
        QVERIFY(w);
        const auto before = GridRows(*w->grdSignins);
        fixture::TypeOver(w->toBox, "2024-02-30");
        QTest::mouseClick(w->queryButton, Qt::LeftButton);
        QCOMPARE(recorder_->entries(),
                 (fixture::Messages{fixture::Msg("请输入正确的日期, 如 2024-09-01!", "提示")}));
        QCOMPARE(GridRows(*w->grdSignins), before);
    }

    // The grid's own export writes what the window shows.
    void theLogExportsAsShown() {
        SeedLog();
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmsignins* w = OpenFromMenu(main);
        QVERIFY(w);
        fixture::TypeOver(w->nameBox, "jw");
        QTest::mouseClick(w->queryButton, Qt::LeftButton);
        QTemporaryDir dir;
        const QString file = dir.filePath("signins.csv");
        answers_->save(file);
        forms::ExportGrid(w->grdSignins, forms::GridFile::Csv);
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(csv.readAll()),
                 QString("\xEF\xBB\xBF"
                         "时间,用户名,结果,电脑,角色\r\n"
                         "2024-01-01 08:00:10,jw,成功,desk-a,教务\r\n"
                         "2024-01-01 08:00:00,jw,失败,desk-a,\r\n"));
    }

    // Only the administrator reads the log: another role finds the item closed, and the
    // window refuses to open for it whatever opens it.
    void anotherRoleIsRefusedTheLog() {
        SeedLog();
        shared::CurrentUser() = "jw";
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        auto* item = fixture::Find<QAction>(&main, "signinsMenu");
        QVERIFY(!item->isEnabled());
        QCOMPARE(item->toolTip(), "教务不能使用此项, 仅限管理员");
        QVERIFY(!frmsignins::Open(main.Workspace()));
        QVERIFY(!SignInsWindow(main));
        QCOMPARE(recorder_->entries(),
                 (fixture::Messages{fixture::Msg("当前操作员没有此权限", "警告")}));
    }

    // The history's prune in the admin tool removes the log's old attempts with the old
    // changes, and says how many went.
    void theHistorysPruneRemovesOldAttempts() {
        SeedLog();
        QTemporaryDir home;
        QStringList args{"history", "--prune-before", "2024-01-02"};
        if (fixture::OnServer()) {
            QSettings settings(home.path() + "/config/Quillon/Quillon.conf", QSettings::IniFormat);
            settings.setValue("DatabaseServer", data::DatabaseServer());
        } else {
            args << "--data-dir" << db_->folder();
        }
        const fixture::ToolRun run = fixture::Admin(args, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.out.contains("已删去 2024-01-02 以前的 2 条登录记录。"),
                 qPrintable(run.output));
        QCOMPARE(db_->Rows("select signin_No from signin_Form order by signin_No"),
                 (QList<QStringList>{{"3"}, {"4"}}));
    }

    // A restore brings the log of the file restored, as it brings that file's history.
    void aRestoreBringsTheLogOfTheFileRestored() {
        if (fixture::OnServer()) QSKIP("a server's records are restored by the server's tools");
        SeedLog();
        const QString chosen = db_->folder() + "/chosen.db";
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        const QList<QStringList> kept = db_->Rows(kLogRows);
        db_->Exec(
            "insert into signin_Form values (5, '2024-04-01 10:00:00', 'jw', '失败', "
            "'desk-c', '')");
        const data::BackupResult result = data::RestoreDatabase(chosen);
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(db_->Rows(kLogRows), kept);
    }

    // A server database made before the log, whose desks may not add tables, has no log: a
    // sign-in and the data menu's item say so and what to do, instead of the failure of a
    // statement, and the item opens no window.
    void aDatabaseWithoutTheLogIsToldSo() {
        const QString missing =
            "这个数据库是在有登录记录之前建立的，还没有存放登录记录的数据表，本机登录数据库用的角色"
            "又不能添加数据表：请数据表的所有者用自己的角色运行一次本程序（DatabaseServer 写上 "
            "user=所有者），之后的登录才会记入登录记录";
        QString status;
        data::RunQuery("select * from class_Form", {}, status);  // opened as it was made
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        db_->Exec("drop table signin_Form");
        auto login = OpenLogin();
        Attempt(*login, "admin", fixture::kPassword);
        QVERIFY(login->OK);
        QCOMPARE(recorder_->entries(), (QList<MessageRecorder::Entry>{Warning(
                                           "这次登录没能记入登录记录（" + missing + "）")}));
        recorder_->clear();
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        QVERIFY(!OpenFromMenu(main));
        QCOMPARE(recorder_->entries(), (fixture::Messages{fixture::Msg(missing, "警告")}));
        QCOMPARE(main.Workspace()->subWindowList().size(), 1);  // the welcome panel alone
    }

    // The copies between a file and a server carry the log as they carry the accounts: from
    // the server into a new file, and from that file onto another server, whose attempts at
    // the first account it was made with stay after the file's. The counts told are the
    // records' alone.
    void theCopiesCarryTheLog() {
        if (!fixture::OnServer()) QSKIP("the copies run between a file and a server");
        SeedLog();
        const QString everyColumn =
            "select signin_No, signin_Time, signin_User, signin_Outcome, signin_Desk, "
            "signin_Role from signin_Form order by signin_No";
        const QList<QStringList> seeded = db_->Rows(everyColumn);
        QCOMPARE(seeded.size(), 4);
        QTemporaryDir dir;
        const QString file = dir.filePath("Data/Status.db");
        QString counts;
        QString error;
        data::CloseServerConnections();
        QVERIFY2(data::CopyServerToFile(db_->server(), file, counts, error), qPrintable(error));
        QCOMPARE(fixture::FileRows(file, everyColumn), seeded);
        QVERIFY2(!counts.contains("signin_Form"), qPrintable(counts));

        fixture::EngineDatabase other;
        const QStringList before{"1", "2024-05-01 10:00:00", "admin", "成功", "desk-c", "管理员"};
        other.Exec("insert into signin_Form values ($1, $2, $3, $4, $5, $6)", before);
        QVERIFY2(data::CopyFileToServer(file, other.server(), {}, counts, error),
                 qPrintable(error));
        QVERIFY2(!counts.contains("signin_Form"), qPrintable(counts));
        QList<QStringList> expected = seeded;
        expected << QStringList{"5", "2024-05-01 10:00:00", "admin", "成功", "desk-c", "管理员"};
        QCOMPARE(other.Rows(everyColumn), expected);
    }
};

QTEST_MAIN(TestSignIns)
#include "test_frmsignins.moc"
