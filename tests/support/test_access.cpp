// Who may write what: each role against each way the program writes (the screen toolkit's
// helpers, a real window, an import, a backup and a restore), on the file and on a server. A
// refused write keeps nothing, even what its transaction wrote before the refusal, and the
// operator is told.

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "data/database.h"
#include "data/engine.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/server.h"
#include "fixture/enginedb.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "fixture/tool.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "imports/importer.h"
#include "imports/kinds.h"
#include "menu/databasebackup.h"
#include "screens/classes/frmclai.h"
#include "screens/users/frmcusi.h"
#include "shared/access.h"
#include "shared/passwords.h"
#include "shared/session.h"
#include "support/screen.h"

using fixture::Messages;
using fixture::Msg;

namespace {

const QString kWarningTitle = "警告";
const QString kRefused = "当前操作员没有此权限";

// The toolkit's writes, as a window makes them.
class Writer : public screens::support::Screen {
  public:
    using Screen::AddUnlessTaken;
    using Screen::AppendRow;
    using Screen::ModifyRows;
    using Screen::ReplaceRows;
    using Screen::RunAction;
    using Screen::Write;

    // Each account's row of role_Form written again in one write, as the roles window saves:
    // `given` holds an account, its role and its classes, for each account.
    bool GiveRoles(const QStringList& given) {
        return Write([&] {
            for (qsizetype i = 0; i + 2 < given.size(); i += 3)
                if (!RunAction("delete from role_Form where role_User = ?", {given[i]}) ||
                    !AppendRow("role_Form", {given[i], given[i + 1], given[i + 2]}))
                    return false;
            return true;
        });
    }

    // Two appends in one write: a score, then a class.
    bool ScoreThenClass() {
        return Write([this] {
            return AppendRow("score_Form", {"k9", "2006-1", "c1", "s1", "英语", "70"}) &&
                   AppendRow("class_Form", {"c9", "九班", "", ""});
        });
    }
};

// The rows of every table a case may write, to see that a refusal wrote nothing.
const QStringList kWatched = {
    "select * from class_Form order by class_NO",
    "select * from student_Form order by student_NO",
    "select * from score_Form order by score_NO",
    "select user_ID from user_Form order by user_ID",
};

// A statement run straight on a connection of the test server; its SQLSTATE, empty when it ran.
QString Refusal(PGconn* conn, const QString& sql) {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(conn, sql.toUtf8().constData()), PQclear);
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    return state ? QString::fromLatin1(state) : QString();
}

// A statement run straight on the test server as its superuser, past the data layer: its
// first value, or the SQLSTATE that refused it.
struct ServerAnswer {
    QString value;
    QString state;
};
ServerAnswer AskServer(const QString& sql) {
    PGconn* conn = PQconnectdb(fixture::TestServer().toUtf8().constData());
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    ServerAnswer answer{PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : "",
                        state ? QString::fromLatin1(state) : QString()};
    PQclear(result);
    PQfinish(conn);
    return answer;
}
QString ServerValue(const QString& sql) { return AskServer(sql).value; }
void ServerExec(const QString& sql) {
    const ServerAnswer answer = AskServer(sql);
    if (!answer.state.isEmpty()) qFatal("%s: %s", qPrintable(sql), qPrintable(answer.state));
}

using Action = std::function<void(QTemporaryDir& dir)>;

void ImportClasses(QTemporaryDir& dir) {
    const QString file = dir.filePath("classes.csv");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file));
    out.write("班级编号,班级名称,导员姓名,备注信息\nc7,七班,钱,\n");
    out.close();
    QList<QStringList> first;
    QString encoding;
    QString error;
    if (!imports::FirstRows(file, {}, 1, first, encoding, error)) qFatal("%s", qPrintable(error));
    imports::Options options;
    options.kind = imports::Kind::Classes;
    options.mapping = imports::GuessMapping(options.kind, first.value(0));
    const imports::Report report = imports::ImportFile(file, encoding, options);
    // The import window tells the operator its failure; here the report stands for it.
    if (report.outcome == imports::Outcome::Failed) forms::MsgBox(report.failure, kWarningTitle);
}

void AddClassInWindow(QTemporaryDir&) {
    auto w = std::make_unique<screens::frmclai>();
    if (!fixture::ShowActive(w.get())) qFatal("the classes window did not become active");
    QTest::keyClicks(w->Text1[0]->editor(), "c8");
    w->Text1[1]->setText("八班");
    w->Text1[2]->setText("钱");
    QTest::mouseClick(w->Command1, Qt::LeftButton);
}

const std::map<QString, Action>& Actions() {
    static const std::map<QString, Action> actions = {
        {"append class",
         [](QTemporaryDir&) {
             Writer().AppendRow("class_Form", {"c9", "九班", "", ""});
         }},
        {"append score",
         [](QTemporaryDir&) {
             Writer().AppendRow("score_Form", {"k9", "2006-1", "c1", "s1", "英语", "70"});
         }},
        {"delete student",
         [](QTemporaryDir&) {
             Writer().RunAction("delete from student_Form where student_NO = ?", {"s1"});
         }},
        {"update score",
         [](QTemporaryDir&) {
             Writer().RunAction("update score_Form set score_Val = ? where score_NO = ?",
                                {"99", "k1"});
         }},
        {"replace score",
         [](QTemporaryDir&) {
             Writer().ReplaceRows("delete from score_Form where score_NO = ?", {"k1"}, "score_Form",
                                  {"k1", "2006-1", "c1", "s1", "数学", "60"});
         }},
        {"add account",
         [](QTemporaryDir&) {
             Writer().AddUnlessTaken("select * from user_Form where user_ID = ?", {"new"},
                                     "user_Form", {"new", "x", "2006-09-01 00:00:00"});
         }},
        {"score then class", [](QTemporaryDir&) { Writer().ScoreThenClass(); }},
        {"class window", AddClassInWindow},
        {"import classes", ImportClasses},
        {"backup",
         [](QTemporaryDir&) {
             screens::BackUpDatabase(data::CurrentDatabase(), nullptr, QDate(2006, 9, 1));
         }},
        {"restore",
         [](QTemporaryDir&) { screens::RestoreDatabase(data::CurrentDatabase(), nullptr); }},
    };
    return actions;
}

}  // namespace

class TestAccess : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        db_->Exec("insert into class_Form values ('c1', '一班', '', '')");
        db_->Exec("insert into student_Form (student_NO, student_Cla) values ('s1', 'c1')");
        db_->Exec("insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '90')");
    }

    QList<QList<QStringList>> Watched() const {
        QList<QList<QStringList>> rows;
        for (const QString& sql : kWatched) rows << db_->Rows(sql);
        return rows;
    }

  private Q_SLOTS:
    void eachRoleIsAllowedOnlyItsWrites_data() {
        QTest::addColumn<QString>("role");  // empty: no row, an administrator
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char* role, const char* action, bool allowed) {
            QTest::addRow("%s %s", *role ? role : "(no row)", action)
                << QString::fromUtf8(role) << QString::fromUtf8(action) << allowed;
        };
        for (const char* role : {"", "管理员"}) {
            for (const char* action :
                 {"append class", "append score", "delete student", "update score", "replace score",
                  "add account", "score then class", "class window", "import classes"})
                row(role, action, true);
        }
        for (const char* action :
             {"append class", "append score", "delete student", "update score", "replace score",
              "score then class", "class window", "import classes"})
            row("教务", action, true);
        for (const char* action : {"add account", "backup", "restore"}) row("教务", action, false);
        for (const char* action : {"append score", "update score", "replace score"})
            row("教师", action, true);
        for (const char* action :
             {"append class", "delete student", "add account", "score then class", "class window",
              "import classes", "backup", "restore"})
            row("教师", action, false);
        for (const auto& [action, run] : Actions()) row("查询", action.toUtf8().constData(), false);
    }
    void eachRoleIsAllowedOnlyItsWrites() {
        QFETCH(QString, role);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        if (!role.isEmpty())
            db_->Exec("insert into role_Form values (?, ?, ?)",
                      {shared::CurrentUser(), role, QString("c1")});
        const QList<QList<QStringList>> before = Watched();
        QTemporaryDir dir;
        Actions().at(action)(dir);
        // On a server the data menu backs up and restores nothing for any role, in words
        // of its own; nothing is written either way.
        const bool fileCommand = action == "backup" || action == "restore";
        if (fileCommand && !data::CurrentDatabase().HasFile()) {
            const QString onServer = action == "backup"
                                         ? "数据库在服务器上，请由管理员用服务器的工具备份。"
                                         : "数据库在服务器上，不能用文件恢复。";
            QCOMPARE(recorder_->entries(), Messages{Msg(onServer, kWarningTitle)});
            QCOMPARE(Watched(), before);
        } else if (allowed) {
            QVERIFY(Watched() != before);
            for (const auto& entry : recorder_->entries())
                QVERIFY2(entry.text != kRefused, qPrintable(entry.text));
        } else {
            QCOMPARE(recorder_->entries(), Messages{Msg(kRefused, kWarningTitle)});
            QCOMPARE(Watched(), before);
        }
    }

    // A database without role_Form (a server database made before the roles, whose desks may
    // not add tables) has given nobody a role: every account is an administrator there, and
    // the check fails no write, in a write step too, where a read of the missing table would
    // have failed the whole transaction on a server.
    void aDatabaseWithoutTheRolesTableRefusesNoWrite() {
        QString status;
        data::RunQuery("select * from class_Form", {}, status);  // opened as it was made
        db_->Exec("drop table role_Form");
        QVERIFY(Writer().AppendRow("user_Form", {"new", "x", "2006-09-01 00:00:00"}));
        QVERIFY(Writer().ScoreThenClass());
        QCOMPARE(recorder_->entries(), Messages{});
        QCOMPARE(db_->Value("select count(*) from class_Form where class_NO = 'c9'"), "1");
        QCOMPARE(db_->Value("select count(*) from user_Form where user_ID = 'new'"), "1");
    }

    // The admin tool acts as the machine's administrator: no row of role_Form narrows it, not
    // even one under the very name the history gives it.
    void theAdminToolActsOutsideTheRoles() {
        const passwd* entry = getpwuid(geteuid());
        QVERIFY(entry && entry->pw_name);
        const QString toolName = "quillon-admin:" + QString::fromLocal8Bit(entry->pw_name);
        db_->Exec("insert into role_Form values (?, ?, ?)", {toolName, "查询", ""});
        db_->Exec("insert into role_Form values (?, ?, ?)", {shared::CurrentUser(), "查询", ""});
        QTemporaryDir home;
        const QString file = home.filePath("classes.csv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("班级编号,班级名称,导员姓名,备注信息\nc7,七班,钱,\n");
        out.close();
        QStringList args{"import", "--kind", "classes", "--from", file};
        if (fixture::OnServer()) {
            QSettings settings(home.filePath("config/Quillon/Quillon.conf"), QSettings::IniFormat);
            settings.setValue("DatabaseServer", db_->server());
            settings.sync();
        } else {
            args << "--data-dir" << db_->folder();
        }
        const fixture::ToolRun run = fixture::Admin(args, home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(db_->Value("select class_Name from class_Form where class_NO = 'c7'"), "七班");
        QCOMPARE(db_->Value("select history_User from history_Form where history_Table = "
                            "'class_Form' and history_Key = 'c7'"),
                 toolName);
    }

    // The roles are kept with the accounts: a restore builds the file anew with them, and a
    // copy to a server and back carries them both ways, so that no move of the records makes
    // every account an administrator.
    void theRolesTravelWithTheRecords() {
        const QList<QStringList> roles{{"r1", "查询", ""}, {"t1", "教师", "c1,c2"}};
        for (const QStringList& role : roles)
            db_->Exec("insert into role_Form values (?, ?, ?)", role);
        const QString everyRole =
            "select role_User, role_Name, role_Classes from role_Form "
            "order by role_User";
        QTemporaryDir dir;
        if (!fixture::OnServer()) {
            const QString target = dir.filePath("restored.db");
            QString error;
            QVERIFY2(data::BuildFromFile(db_->file(), target, db_->file(), {}, error),
                     qPrintable(error));
            QCOMPARE(fixture::FileRows(target, everyRole), roles);
            return;
        }
        // From the server into a file, then that file onto another server database.
        const QString file = dir.filePath("Data/Status.db");
        QString counts;
        QString error;
        data::CloseServerConnections();
        QVERIFY2(data::CopyServerToFile(db_->server(), file, counts, error), qPrintable(error));
        QCOMPARE(fixture::FileRows(file, everyRole), roles);
        QVERIFY(!counts.contains("role_Form"));
        fixture::EngineDatabase other;
        QVERIFY2(data::CopyFileToServer(file, other.server(), {}, counts, error),
                 qPrintable(error));
        QCOMPARE(other.Rows(everyRole), roles);
    }

    // The school keeps an administrator: a save of the roles that would leave none writes
    // nothing and says why; one that leaves one writes every row it was given. An account
    // without a row is an administrator, and so is one whose row says so.
    void theLastAdministratorStays_data() {
        QTest::addColumn<QStringList>("accounts");  // besides the signed-in one
        QTest::addColumn<QStringList>("rows");      // role_Form before: user, role
        QTest::addColumn<QStringList>("given");     // user, role, classes
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the only one made a teacher")
            << QStringList{} << QStringList{} << QStringList{"admin", "教师", "c1"} << false;
        QTest::newRow("the only one made a reader, another a registrar")
            << QStringList{"clerk"} << QStringList{}
            << QStringList{"clerk", "教务", "", "admin", "查询", ""} << false;
        QTest::newRow("another stays without a row")
            << QStringList{"clerk"} << QStringList{} << QStringList{"admin", "教务", ""} << true;
        QTest::newRow("another stays by its row")
            << QStringList{"clerk"} << QStringList{"clerk", "管理员"}
            << QStringList{"admin", "查询", ""} << true;
        QTest::newRow("another made one in the same save")
            << QStringList{"clerk"} << QStringList{"clerk", "教师"}
            << QStringList{"clerk", "管理员", "", "admin", "教务", ""} << true;
        QTest::newRow("a teacher given classes") << QStringList{"teach"} << QStringList{}
                                                 << QStringList{"teach", "教师", "c1,c2"} << true;
    }
    void theLastAdministratorStays() {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, given);
        QFETCH(bool, allowed);
        for (const QString& account : accounts)
            db_->Exec("insert into user_Form values (?, 'x', '2006-09-01 00:00:00')", {account});
        for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
            db_->Exec("insert into role_Form values (?, ?, '')", {rows[i], rows[i + 1]});
        const QString everyRole =
            "select role_User, role_Name, role_Classes from role_Form "
            "order by role_User";
        const QList<QStringList> before = db_->Rows(everyRole);
        QCOMPARE(Writer().GiveRoles(given), allowed);
        if (!allowed) {
            QCOMPARE(recorder_->entries(),
                     Messages{Msg(shared::kLastAdministrator, kWarningTitle)});
            QCOMPARE(db_->Rows(everyRole), before);
            return;
        }
        QCOMPARE(recorder_->entries(), Messages{});
        for (qsizetype i = 0; i + 2 < given.size(); i += 3)
            QCOMPARE(db_->Rows("select role_Name, role_Classes from role_Form where role_User = ?",
                               {given[i]}),
                     (QList<QStringList>{{given[i + 1], given[i + 2]}}));
    }

    // Only an administrator gives roles; a registrar's write of them is refused.
    void onlyAnAdministratorGivesRoles() {
        db_->Exec("insert into user_Form values ('clerk', 'x', '2006-09-01 00:00:00')");
        db_->Exec("insert into role_Form values (?, '教务', '')", {shared::CurrentUser()});
        QVERIFY(!Writer().GiveRoles({"clerk", "管理员", ""}));
        QCOMPARE(recorder_->entries(), Messages{Msg(kRefused, kWarningTitle)});
        QCOMPARE(db_->Value("select count(*) from role_Form where role_User = 'clerk'"), "0");
    }

    // The accounts window's delete keeps the last administrator too: here the signed-in
    // account was removed at another desk meanwhile, and the one picked is the last left.
    void theAccountsWindowKeepsTheLastAdministrator() {
        db_->Exec("insert into user_Form values (?, ?, '2006-09-01 00:00:00')",
                  {"clerk", shared::HashPassword("pw1")});
        auto w = std::make_unique<screens::frmcusi>();
        QVERIFY(fixture::ShowActive(w.get()));
        db_->Exec("delete from user_Form where user_ID = ?", {shared::CurrentUser()});
        QTest::mouseClick(w->Label2[2], Qt::LeftButton);
        w->List1->setListIndex(static_cast<int>(fixture::ListItems(*w->List1).indexOf("clerk")));
        QTest::keyClicks(w->Text1[8]->editor(), "pw1");
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(shared::kLastAdministrator, kWarningTitle)});
        QCOMPARE(db_->Value("select group_concat(user_ID) from user_Form"), "clerk");
    }

    // On a server whose desks sign in with a role that owns nothing, the server itself holds
    // that role to the records: it reads the roles and writes them only as an administrator
    // the session names, never leaves the school without one, and can neither rewrite the
    // history nor alter or drop a table. A database made before the roles' check gets it at
    // the first statement of a desk that may make it, and its desks may read the roles.
    void theServerHoldsTheDesksToTheRoles() {
        if (!fixture::OnServer()) QSKIP("the grants are the server's");
        const QString schema = QString("roles%1").arg(QCoreApplication::applicationPid());
        ServerExec(QString("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        ServerExec(QString("CREATE SCHEMA %1").arg(schema));
        ServerExec(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
            "'quillon_owner') THEN CREATE ROLE quillon_owner NOLOGIN; END IF; IF NOT "
            "EXISTS (SELECT FROM pg_roles WHERE rolname = 'quillon_desk') THEN CREATE ROLE "
            "quillon_desk LOGIN; END IF; END $$");
        ServerExec(QString("GRANT USAGE, CREATE ON SCHEMA %1 TO quillon_owner").arg(schema));
        ServerExec(QString("GRANT USAGE ON SCHEMA %1 TO quillon_desk").arg(schema));
        const QString server =
            fixture::TestServer() + QString(" options='-c search_path=%1'").arg(schema);
        QString error;
        QVERIFY2(data::CreateServerDatabase(server, {"quillon_owner", "quillon_desk"}, "admin",
                                            shared::HashPassword("pw"), error),
                 qPrintable(error));
        const QString desk = server + " user=quillon_desk";
        PGconn* conn = PQconnectdb(desk.toUtf8().constData());
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        const auto as = [&](const char* account) {
            QCOMPARE(Refusal(conn, QString("SET quillon.operator = '%1'").arg(account)), "");
        };
        as("admin");
        QCOMPARE(Refusal(conn, "insert into user_Form values ('clerk', 'x', '2006-09-01')"), "");
        QCOMPARE(Refusal(conn, "insert into role_Form values ('clerk', '教务', '')"), "");
        QCOMPARE(Refusal(conn, "select count(*) from role_Form"), "");
        // Not an administrator, or no account at all: no role is written.
        for (const char* account : {"clerk", "nobody"}) {
            as(account);
            for (const char* sql :
                 {"insert into role_Form values ('clerk', '管理员', '')", "delete from role_Form",
                  "update role_Form set role_Name = "
                  "'管理员'"})
                QVERIFY2(Refusal(conn, sql) == "42501", sql);
        }
        // The last administrator stays, demoted or removed, when the transaction ends.
        as("admin");
        QCOMPARE(Refusal(conn, "begin"), "");
        QCOMPARE(Refusal(conn, "insert into role_Form values ('admin', '查询', '')"), "");
        QCOMPARE(Refusal(conn, "commit"), "23514");
        QCOMPARE(Refusal(conn, "delete from user_Form where user_ID = 'admin'"), "23514");
        // An account's password changed as the window changes it (removed, then written again).
        QCOMPARE(Refusal(conn, "begin"), "");
        QCOMPARE(Refusal(conn, "delete from user_Form where user_ID = 'admin'"), "");
        QCOMPARE(Refusal(conn, "insert into user_Form values ('admin', 'y', '2006-09-01')"), "");
        QCOMPARE(Refusal(conn, "commit"), "");
        // The history and the schema are out of the desks' reach.
        for (const char* sql :
             {"update history_Form set history_User = 'x'", "delete from history_Form",
              "drop table role_Form", "drop table score_Form",
              "alter table role_Form disable trigger role_Form_guard",
              "drop trigger role_Form_guard on role_Form",
              "alter table student_Form add column student_X text",
              "create or replace function quillon_roles_guard() returns trigger language plpgsql "
              "as $$ begin return new; end $$"})
            QVERIFY2(Refusal(conn, sql) == "42501", sql);
        QCOMPARE(ServerValue(QString("select string_agg(role_User || ':' || role_Name, ',' order "
                                     "by role_User) from %1.role_Form")
                                 .arg(schema)),
                 "clerk:教务");

        // The program at that desk: the administrator gives a role through both checks.
        QVERIFY(data::SetDatabaseServer(desk));
        shared::CurrentUser() = "admin";
        QVERIFY(Writer().GiveRoles({"clerk", "教师", "c1"}));
        QCOMPARE(recorder_->entries(), Messages{});
        QCOMPARE(ServerValue(QString("select role_Name || '/' || role_Classes from %1.role_Form "
                                     "where role_User = 'clerk'")
                                 .arg(schema)),
                 "教师/c1");

        // An older database: its roles' table without the check, the desks unable to read it.
        ServerExec(QString("DROP TABLE %1.role_Form").arg(schema));
        ServerExec(QString("DROP FUNCTION %1.quillon_roles_guard(), %1.quillon_roles_remain() "
                           "CASCADE")
                       .arg(schema));
        ServerExec(QString("CREATE TABLE %1.role_Form (role_User text, role_Name text, "
                           "role_Classes text)")
                       .arg(schema));
        ServerExec(QString("INSERT INTO %1.role_Form VALUES ('clerk', '教务', '')").arg(schema));
        ServerExec(QString("ALTER TABLE %1.role_Form OWNER TO quillon_owner").arg(schema));
        QCOMPARE(Refusal(conn, "select count(*) from role_Form"), "42501");
        data::CloseServerConnections();
        QVERIFY(data::SetDatabaseServer(server));  // a desk that may alter the tables
        QString status;
        data::RunQuery("select * from class_Form", {}, status);
        QVERIFY2(!data::IsFailure(status), qPrintable(status));
        QCOMPARE(Refusal(conn, "select count(*) from role_Form"), "");
        as("clerk");
        QCOMPARE(Refusal(conn, "insert into role_Form values ('clerk', '管理员', '')"), "42501");
        PQfinish(conn);
        QVERIFY(data::SetDatabaseServer(db_->server()));
        shared::CurrentUser() = fixture::kUser;
        data::CloseServerConnections();
        ServerExec(QString("DROP SCHEMA %1 CASCADE").arg(schema));
    }

    // The roles' names are the table's texts; a name the program does not know writes nothing.
    void anUnknownRoleWritesNothing() {
        db_->Exec("insert into role_Form values (?, ?, ?)", {shared::CurrentUser(), "校长", ""});
        const QList<QList<QStringList>> before = Watched();
        QVERIFY(!Writer().AppendRow("class_Form", {"c9", "九班", "", ""}));
        QCOMPARE(recorder_->entries(), Messages{Msg(kRefused, kWarningTitle)});
        QCOMPARE(Watched(), before);
    }
};

QTEST_MAIN(TestAccess)
#include "test_access.moc"
