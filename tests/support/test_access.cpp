// Who may write what: each role against each way the program writes (the screen toolkit's
// helpers, a real window, an import, a backup and a restore), on the file and on a server. A
// refused write keeps nothing, even what its transaction wrote before the refusal, and the
// operator is told.

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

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
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "imports/importer.h"
#include "imports/kinds.h"
#include "menu/databasebackup.h"
#include "screens/classes/frmclai.h"
#include "shared/access.h"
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

// The rows of a statement read straight from a database file.
QList<QStringList> FileRows(const QString& file, const QString& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    QList<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        rows << row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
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
            QCOMPARE(FileRows(target, everyRole), roles);
            return;
        }
        // From the server into a file, then that file onto another server database.
        const QString file = dir.filePath("Data/Status.db");
        QString counts;
        QString error;
        data::CloseServerConnections();
        QVERIFY2(data::CopyServerToFile(db_->server(), file, counts, error), qPrintable(error));
        QCOMPARE(FileRows(file, everyRole), roles);
        QVERIFY(!counts.contains("role_Form"));
        fixture::EngineDatabase other;
        QVERIFY2(data::CopyFileToServer(file, other.server(), {}, counts, error),
                 qPrintable(error));
        QCOMPARE(other.Rows(everyRole), roles);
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
