/*
 * Runs the administration tool as a user would, with a command line and lines of standard input,
 * and judges it by its exit code, its Chinese messages and the files it leaves behind. Each case
 * makes a temporary home that holds the tool's settings and databases, so one case doesn't see
 * another's. Most runs go through fixture::Admin, whose ToolRun carries the exit code and the text
 * written; the kill test starts the program itself because it has to stop it halfway. Where the
 * result must be seen from the program's side, the case points the data layer at the new folder,
 * or checks the file with a given password.
 */
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "data/backup.h"
#include "data/connection.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "fixture/testdb.h"
#include "fixture/tool.h"
#include "shared/passwords.h"

// Qt Test runs each private slot as a test, except initTestCase, which runs once before them, and
// the slots ending in _data, which fill the table for the test of the same name. A failed QVERIFY
// or QCOMPARE returns from the slot at once, so the checks after it don't run, and cleanup that
// must happen anyway belongs in a destructor, as with QTemporaryDir.
class TestAdmin : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }

    // Follows a new school from the command line to the data layer: init must succeed, keep the
    // file private, store the first account, and make tables whose columns stand in the order the
    // program's schema gives.
    void initMakesAWorkingDatabase() {
        QTemporaryDir home;
        const QString dir = home.path() + "/school";
        const fixture::ToolRun run =
            fixture::Admin({"init", "--data-dir", dir, "--user", " 教务 ", "--password-stdin"},
                           home.path(), "pass word\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const QString file = dir + "/Data/Status.db";
        // The mask 0x0077 picks the read, write and execute bits of the group and of others. A
        // file with mode 0600 leaves nothing under it and passes; mode 0640 leaves 0x0040 and
        // fails. The folder is checked too, since its own bits decide who can list it or reach the
        // files in it.
        QCOMPARE(QFile::permissions(file) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(dir + "/Data") & 0x0077, QFileDevice::Permissions());

        // The program opens it with the default database password.
        data::SetDataFolder(dir);
        // These queries run in the test process, not in the tool, so they show that the tool's
        // file opens through the data layer with no password given here.
        QString status;
        auto rs = data::RunQuery("select * from user_Form", {}, status);
        QVERIFY2(rs, qPrintable(status));
        // The name was given with a space on each side and must be stored without them. The
        // password's inner space must survive, which the next check shows by verifying the whole
        // phrase.
        QCOMPARE(rs->Fields("user_ID").Text(), "教务");
        QVERIFY(shared::VerifyPassword("pass word", rs->Fields("user_PWD").Value()));
        QVERIFY(rs->Fields("user_PWD").Text().startsWith("$argon2id$"));
        // Names are compared together with their order, because inserts such as those in these
        // tests give values by position without naming columns: a column in another place would
        // silently take its neighbour's value.
        for (const auto& table : data::Tables()) {
            auto all = data::RunQuery(QString("select * from ") + table.name, {}, status);
            QVERIFY2(all, qPrintable(status));
            QStringList columns;
            for (int i = 0; i < all->FieldCount(); ++i) columns << all->Fields(i).Name();
            QCOMPARE(columns, table.columns);
        }
        // The data folder set above holds for the whole process. It is let go here, before home
        // deletes the directory at the end of the method.
        data::SetDataFolder({});
    }

    // The same first account is refused alike by every command that makes one; on a server
    // before the server is reached, so no server is needed here ("SCHOOL": the run's folder).
    void initRefuses_data() {
        // Builds 21 rows: three ways of making a first account, each with the same seven bad names
        // or passwords. The command and the bad arguments are separate columns, so one expected
        // message has to hold for each of the three.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        const QList<QStringList> commands = {
            {"init", "--data-dir", "SCHOOL"},
            {"generate", "--students", "1", "--data-dir", "SCHOOL"},
            {"init", "--server", "host=/nonexistent dbname=none"}};
        for (const QStringList& command : commands) {
            // The row's tag joins the first two words of the command with the case's name, as in
            // "init --server: empty name", which keeps the 21 tags distinct. It returns the row,
            // so the four columns can be streamed in the order they were added.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(command.mid(0, 2).join(u' ')), name);
            };
            row("empty name") << command << QStringList{"--user", "  "} << QByteArray("pw\n")
                              << "用户名称是空的";
            // Eleven letters, one more than the limit the message names.
            row("name over 10") << command << QStringList{"--user", "abcdefghijk"}
                                << QByteArray("pw\n") << "不能超过10个字符";
            // The password line holds a single space, so a password of nothing but blanks has to
            // count as empty.
            row("empty password") << command << QStringList{"--user", "admin"} << QByteArray(" \n")
                                  << "密码是空的";
            row("right-to-left mark in the name") << command << QStringList{"--user", "\u200fadmin"}
                                                  << QByteArray("pw\n") << "看不见的字符";
            row("override in the name") << command << QStringList{"--user", "\u202e三张"}
                                        << QByteArray("pw\n") << "看不见的字符";
            row("control character in the name") << command << QStringList{"--user", "a\u0001b"}
                                                 << QByteArray("pw\n") << "看不见的字符";
            row("zero-width space in the name") << command << QStringList{"--user", "ad\u200bmin"}
                                                << QByteArray("pw\n") << "看不见的字符";
        }
    }
    void initRefuses() {
        QFETCH(QStringList, command);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QTemporaryDir home;
        const QString dir = home.path() + "/school";
        // The pattern is anchored at both ends, so just the argument that is SCHOOL as a whole
        // becomes this run's folder. The server command has no such argument and passes through
        // unchanged.
        command.replaceInStrings(QRegularExpression("^SCHOOL$"), dir);
        const fixture::ToolRun run =
            fixture::Admin(command + QStringList{"--password-stdin"} + args, home.path(), input);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        // A refusal has to come before the database is made; a file left here would make the next
        // init stop because one already exists.
        QVERIFY(!QFile::exists(dir + "/Data/Status.db"));
    }

    // The name is refused before the server is reached, so no server is needed here.
    void serverInitRefusesHiddenCharactersInTheName() {
        QTemporaryDir home;
        const fixture::ToolRun run =
            fixture::Admin({"init", "--server", "host=/nonexistent dbname=none", "--user",
                            "\u202e三张", "--password-stdin"},
                           home.path(), "pw\n");
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.output.contains("看不见的字符"), qPrintable(run.output));
    }

    // The second init differs from the first in its account name. It has to fail with the message
    // that the file already exists, and the file must keep its size.
    void initNeverOverwrites() {
        QTemporaryDir home;
        const QString dir = home.path() + "/school";
        QVERIFY(fixture::Admin({"init", "--data-dir", dir, "--user", "a", "--password-stdin"},
                               home.path(), "pw\n")
                    .exitCode == 0);
        QFile file(dir + "/Data/Status.db");
        const qint64 size = file.size();
        const fixture::ToolRun again = fixture::Admin(
            {"init", "--data-dir", dir, "--user", "b", "--password-stdin"}, home.path(), "pw\n");
        QVERIFY(again.exitCode != 0);
        QVERIFY2(again.output.contains("已经存在"), qPrintable(again.output));
        QCOMPARE(file.size(), size);
    }

    // The data folder given is a plain file, so no folder can be made below it. This fails for the
    // superuser too, which a folder without write permission would not.
    void initRefusesAFolderItCannotMake() {
        QTemporaryDir home;
        QFile blocker(home.path() + "/plainfile");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const fixture::ToolRun run = fixture::Admin(
            {"init", "--data-dir", blocker.fileName(), "--user", "a", "--password-stdin"},
            home.path(), "pw\n");
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.output.contains("无法建立文件夹"), qPrintable(run.output));
    }

    // The two input lines are the current database password and the new one. A wrong current
    // password is tried first; that the second run then succeeds with the right one shows that the
    // failed attempt left the file's password as it was. After the change both the file and the
    // settings must hold the new password, and the settings file must be closed to group and
    // others.
    void setDatabasePasswordChangesFileAndSetting() {
        QTemporaryDir home;
        const QString dir = home.path() + "/school";
        QVERIFY(fixture::Admin({"init", "--data-dir", dir, "--user", "a", "--password-stdin"},
                               home.path(), "pw\n")
                    .exitCode == 0);
        const fixture::ToolRun wrong =
            fixture::Admin({"set-database-password", "--data-dir", dir, "--password-stdin"},
                           home.path(), "wrong\nnew-secret\n");
        QVERIFY(wrong.exitCode != 0);
        const fixture::ToolRun run = fixture::Admin(
            {"set-database-password", "--data-dir", dir, "--password-stdin", "--yes"}, home.path(),
            "KT1975\nnew-secret\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QFile settings(home.path() + "/config/Quillon/Quillon.conf");
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("DatabasePassword=new-secret"));
        QCOMPARE(settings.permissions() & 0x0077, QFileDevice::Permissions());
        // The old password no longer opens the file.
        data::SetDataFolder(dir);
        QString status;
        QVERIFY(!data::RunQuery("select * from user_Form", {}, status));
        data::SetDataFolder({});
    }

    // The setting is the whole account's, so the change is confirmed first; whatever is not a
    // yes (the end of the input included) changes neither the file nor the setting.
    void setDatabasePasswordAsksFirst_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("changed");
        QTest::newRow("no answer") << QByteArray() << false;
        QTest::newRow("no") << QByteArray("n\n") << false;
        QTest::newRow("anything else") << QByteArray("ok\n") << false;
        QTest::newRow("yes") << QByteArray("y\n") << true;
    }
    // Without --yes the tool asks, and its answer is the third input line, after the two
    // passwords. With no third line it meets the end of the input.
    void setDatabasePasswordAsksFirst() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, changed);
        QTemporaryDir home;
        const QString dir = home.path() + "/school";
        QVERIFY(fixture::Admin({"init", "--data-dir", dir, "--user", "a", "--password-stdin"},
                               home.path(), "pw\n")
                    .exitCode == 0);
        const fixture::ToolRun run =
            fixture::Admin({"set-database-password", "--data-dir", dir, "--password-stdin"},
                           home.path(), "KT1975\nnew-secret\n" + answer);
        QCOMPARE(run.exitCode, changed ? 0 : 1);
        QVERIFY2(run.output.contains("确定更改数据库密码吗？"), qPrintable(run.output));
        // The file is tried with both passwords: exactly one must open it, so a change that was
        // half made shows up whichever way it went.
        QCOMPARE(data::CheckDatabaseFile(dir + "/Data/Status.db", "KT1975").ok(), !changed);
        QCOMPARE(data::CheckDatabaseFile(dir + "/Data/Status.db", "new-secret").ok(), changed);
        QFile settings(home.path() + "/config/Quillon/Quillon.conf");
        // The settings file may not exist when nothing was changed. The open then fails and counts
        // as not written, which is what the refused rows expect.
        const bool written = settings.open(QIODevice::ReadOnly) &&
                             settings.readAll().contains("DatabasePassword=new-secret");
        QCOMPARE(written, changed);
    }

    // Before the change the tool says that the setting belongs to the account and names what
    // else stops opening: the school that opens without --data-dir and the snapshots of this
    // one. Afterwards that other school indeed no longer passes verify.
    void setDatabasePasswordNamesWhatElseStopsOpening() {
        // Two schools live under one home: one in the usual place, made without --data-dir, and
        // one in a folder of its own. They share one settings file, so changing the password of
        // the second shuts out the first.
        QTemporaryDir home;
        const QString dir = home.path() + "/school";
        const QString usual = home.path() + "/data/Quillon/Quillon/Data/Status.db";
        QVERIFY(fixture::Admin({"init", "--user", "a", "--password-stdin"}, home.path(), "pw\n")
                    .exitCode == 0);
        // Makes sure the expected path is the real one before the tool's message is searched for
        // it.
        QVERIFY(QFile::exists(usual));
        QVERIFY(fixture::Admin({"init", "--data-dir", dir, "--user", "a", "--password-stdin"},
                               home.path(), "pw\n")
                    .exitCode == 0);
        // Makes the one snapshot that the message must count for this school.
        QVERIFY(fixture::Admin({"backup", "--data-dir", dir}, home.path()).exitCode == 0);
        const fixture::ToolRun run = fixture::Admin(
            {"set-database-password", "--data-dir", dir, "--password-stdin", "--yes"}, home.path(),
            "KT1975\nnew-secret\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        for (const QString& named :
             {QString("这个用户帐户的设置"), home.path() + "/config/Quillon/Quillon.conf", usual,
              dir + "/Data/Backups 里的 1 个备份", QString("其他学校")})
            QVERIFY2(run.output.contains(named), qPrintable(named + " missing in " + run.output));
        // The changed school still passes with the new setting. The other one is checked with that
        // same setting while its file keeps the former password, so verify must end with 1.
        QVERIFY(fixture::Admin({"verify", "--data-dir", dir}, home.path()).exitCode == 0);
        const fixture::ToolRun other = fixture::Admin({"verify"}, home.path());
        QVERIFY2(other.exitCode == 1, qPrintable(other.output));
    }

    // A desk on a server has no file: the new password must let it in before the setting
    // takes it. A server that cannot be reached leaves the setting as it was.
    void setDatabasePasswordOnADeskNeedsTheServer() {
        QTemporaryDir home;
        {
            // The inner block ends the life of this QSettings before the tool starts. Its
            // destructor writes the file, and without that the tool could start with no server
            // set.
            QSettings desk(home.path() + "/config/Quillon/Quillon.conf", QSettings::IniFormat);
            desk.setValue("DatabaseServer", "host=/nonexistent dbname=none connect_timeout=5");
        }
        const fixture::ToolRun run =
            fixture::Admin({"set-database-password", "--password-stdin", "--yes"}, home.path(),
                           "KT1975\nnew-secret\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains("数据库服务器不接受新密码，什么也没有更改"),
                 qPrintable(run.output));
        // With a server set, the lack of a local database file is no error. The tool must speak
        // about the server, and must not make a local file, as the last check shows.
        QVERIFY2(!run.output.contains("没有数据库文件"), qPrintable(run.output));
        QSettings desk(home.path() + "/config/Quillon/Quillon.conf", QSettings::IniFormat);
        QVERIFY(!desk.contains("DatabasePassword"));
        QVERIFY(!QFile::exists(home.path() + "/data/Quillon/Quillon/Data/Status.db"));
    }

    // Killed at any moment while it makes the database, init leaves either no file (and a
    // second init then succeeds) or a complete one: never an empty file that blocks set-up.
    void killedInitLeavesNoHalfMadeFile() {
        // One undisturbed run gives the time init needs; then 30 runs are killed at random moments
        // within that time, each in a new folder. What each leaves is checked either by reading
        // the file or by running init again.
        QTemporaryDir home;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture::Admin({"init", "--data-dir", home.path() + "/whole", "--user", "u",
                                "--password-stdin"},
                               home.path(), "pw\n")
                    .exitCode == 0);
        // At least 20 ms, so that the kills still spread over a few moments on a machine where
        // init finishes almost at once.
        const qint64 whole = qMax<qint64>(clock.elapsed(), 20);
        // A fixed seed gives the same run of random numbers each time, though the delays still
        // scale with the measured time.
        QRandomGenerator random(20261222);
        for (int kill = 0; kill < 30; ++kill) {
            const QString dir = home.path() + QStringLiteral("/k%1").arg(kill);
            const QString file = dir + "/Data/Status.db";
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_CONFIG_HOME", home.path() + "/config");
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(QUILLON_ADMIN),
                          {"init", "--data-dir", dir, "--user", "u", "--password-stdin"});
            process.write("pw\n");
            // Ends the input after the password line, so the tool can't sit waiting for more. Qt
            // closes the channel once the pending bytes are written.
            process.closeWriteChannel();
            QVERIFY(process.waitForStarted());
            // The upper bound is exclusive, so this waits from 0 to whole milliseconds, both
            // included.
            QThread::msleep(random.bounded(whole + 1));
            process.kill();
            process.waitForFinished();
            if (QFile::exists(file)) {
                // Read with SQLite itself, not through the data layer, so nothing can complete the
                // file before it is judged.
                sqlite3* db = nullptr;
                QCOMPARE(
                    sqlite3_open_v2(QFile::encodeName(file), &db, SQLITE_OPEN_READONLY, nullptr),
                    SQLITE_OK);
                sqlite3_stmt* stmt = nullptr;
                const int prepared = sqlite3_prepare_v2(
                    db,
                    "select (select count(*) from user_Form) + (select count(*) from gate_Form)",
                    -1, &stmt, nullptr);
                // A complete file has one account and one row in gate_Form, which add up to 2. A
                // file without its tables fails at the prepare and gives -1, so it can't be taken
                // for a count.
                const int count = prepared == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW
                                      ? sqlite3_column_int(stmt, 0)
                                      : -1;
                // A failed prepare leaves the statement null, which sqlite3_finalize accepts.
                sqlite3_finalize(stmt);
                sqlite3_close_v2(db);
                QVERIFY2(count == 2,
                         qPrintable(QStringLiteral("kill %1 left an incomplete file").arg(kill)));
            } else {
                QCOMPARE(
                    fixture::Admin({"init", "--data-dir", dir, "--user", "u", "--password-stdin"},
                                   home.path(), "pw\n")
                        .exitCode,
                    0);
            }
        }
    }

    void generateRefusesAnImpossibleSchool_data() {
        // The first two rows stand just outside the allowed 1 to 10000000. The last still fits in
        // an int, but figures worked out from it would not: 3 students make 60 scores, and at that
        // rate its scores would overflow, so the refusal has to come before such sums.
        QTest::addColumn<QString>("students");
        QTest::newRow("none") << "0";
        QTest::newRow("more than ten million") << "10000001";
        QTest::newRow("the largest int") << "2147483647";
    }
    void generateRefusesAnImpossibleSchool() {
        QFETCH(QString, students);
        QTemporaryDir home;
        const fixture::ToolRun run =
            fixture::Admin({"generate", "--students", students, "--data-dir", home.path(), "--user",
                            "u", "--password-stdin"},
                           home.path(), "pw\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains("1 到 10000000"), qPrintable(run.output));
        QVERIFY(!QFile::exists(home.path() + "/Data/Status.db"));
    }

    // Scripts rely on 2 meaning "the command line is wrong", whatever the command.
    void aWrongCommandLineExitsWithTwo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("unknown option") << QStringList{"init", "--bogus"};
        QTest::newRow("option without its value") << QStringList{"generate", "--students"};
        QTest::newRow("history without its day") << QStringList{"history"};
        QTest::newRow("copy without a direction") << QStringList{"copy"};
        QTest::newRow("backup with an unknown option") << QStringList{"backup", "--bogus"};
        QTest::newRow("import without a file") << QStringList{"import"};
    }
    void aWrongCommandLineExitsWithTwo() {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        // The row without a command must stay empty: with the option appended, --data-dir would be
        // read in the command's place and the case would test something else.
        if (!args.isEmpty()) args << "--data-dir" << home.path();
        const fixture::ToolRun run = fixture::Admin(args, home.path());
        QVERIFY2(run.exitCode == 2, qPrintable(QString::number(run.exitCode) + run.output));
        QVERIFY(!QFile::exists(home.path() + "/Data/Status.db"));
    }

    void helpListsTheCommands() {
        QTemporaryDir home;
        const fixture::ToolRun run = fixture::Admin({"--help"}, home.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.output.contains("init") && run.output.contains("set-database-password"));
    }

    // The help follows a school's work: make the database, look after it, bring records in
    // and out, the history, the server, the password; --help and --version come last.
    void helpOrdersTheCommandsByTask() {
        QTemporaryDir home;
        const fixture::ToolRun run = fixture::Admin({"--help"}, home.path());
        // Starts at -1 so that a first entry at position 0 would pass. A missing command also
        // fails here, because indexOf gives -1, which is never greater than the previous position.
        qsizetype previous = -1;
        // The two leading spaces tie each text to a line of the list, not to a mention in running
        // text. "init [" and "init --server" tell the two entries of init apart.
        for (const char* command :
             {"  init [", "  generate ", "  backup ", "  restore ", "  verify ", "  import ",
              "  export ", "  history ", "  init --server ", "  copy ", "  set-database-password ",
              "  --help\n", "  --version\n"}) {
            const qsizetype at = run.out.indexOf(QString::fromUtf8(command));
            QVERIFY2(at > previous, command);
            previous = at;
        }
    }

    // Every line the tool writes is in the office's language, however the command ends: no
    // English phrase, apart from the names of commands, options, files and tables.
    void speaksOneLanguage_data() {
        QTest::addColumn<QStringList>("args");  // "@" stands for a fresh folder
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("help") << QStringList{"--help"} << QByteArray();
        QTest::newRow("no command") << QStringList{} << QByteArray();
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray();
        QTest::newRow("unknown option") << QStringList{"init", "--bogus"} << QByteArray();
        QTest::newRow("init refused")
            << QStringList{"init", "--data-dir", "@", "--user", " ", "--password-stdin"}
            << QByteArray("pw\n");
        // With neither --user nor --password-stdin the input has a name and the password twice, so
        // the wording of the prompts is checked as well.
        QTest::newRow("init asking")
            << QStringList{"init", "--data-dir", "@"} << QByteArray("a\npw\npw\n");
        QTest::newRow("generate") << QStringList{"generate", "--students", "3", "--data-dir",
                                                 "@",        "--user",     "a", "--password-stdin"}
                                  << QByteArray("pw\n");
        QTest::newRow("export of no table")
            << QStringList{"export", "--data-dir", "@"} << QByteArray();
        QTest::newRow("export without a database")
            << QStringList{"export", "--table", "class_Form", "--format", "csv",
                           "--to",   "@/x.csv", "--data-dir", "@"}
            << QByteArray();
        QTest::newRow("verify without a database")
            << QStringList{"verify", "--data-dir", "@"} << QByteArray();
        QTest::newRow("backup without a database")
            << QStringList{"backup", "--data-dir", "@"} << QByteArray();
        QTest::newRow("restore of no file")
            << QStringList{"restore", "--from", "@/none.db", "--data-dir", "@"} << QByteArray();
        QTest::newRow("restore without --from") << QStringList{"restore"} << QByteArray();
        QTest::newRow("history of no day")
            << QStringList{"history", "--prune-before", "2026-13-01", "--data-dir", "@"}
            << QByteArray();
        QTest::newRow("history without a database")
            << QStringList{"history", "--prune-before", "2001-01-01", "--data-dir", "@"}
            << QByteArray();
        QTest::newRow("import of no kind")
            << QStringList{"import", "--from", "@/x.csv"} << QByteArray();
        QTest::newRow("copy without a direction") << QStringList{"copy"} << QByteArray();
        QTest::newRow("set-database-password without a database")
            << QStringList{"set-database-password", "--data-dir", "@", "--password-stdin"}
            << QByteArray("KT1975\nnew\n");
    }
    void speaksOneLanguage() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QTemporaryDir home;
        // Replaces the sign inside longer arguments too, so "@/none.db" becomes a path in the
        // school folder, which doesn't exist yet.
        args.replaceInStrings("@", home.path() + "/school");
        const fixture::ToolRun run = fixture::Admin(args, home.path(), input);
        QVERIFY(!run.output.isEmpty());
        // Matches two Latin words of at least two letters with one space between them, such as
        // "file missing". A word after a hyphen, slash or dot doesn't start a match, so "--user
        // name" passes, and neither does one that runs on into a path. A lone English word isn't
        // found.
        static const QRegularExpression english(
            QStringLiteral("(?<![-/\\w.])[A-Za-z]{2,} [A-Za-z]{2,}(?![\\w/])"));
        const QRegularExpressionMatch found = english.match(run.output);
        QVERIFY2(!found.hasMatch(), qPrintable(found.captured() + " in: " + run.output));
    }

    // generate says what it made on standard output, for a script to read, in the screens'
    // terms.
    void generateWritesItsCountsToStandardOutput() {
        // Reads run.out rather than run.output, since a script sees just standard output. The 3
        // students come with 1 class and 60 scores.
        QTemporaryDir home;
        const fixture::ToolRun run =
            fixture::Admin({"generate", "--students", "3", "--data-dir", home.path() + "/g",
                            "--user", "u", "--password-stdin"},
                           home.path(), "pw\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.out.contains("班级 1，学生 3，成绩 60，"), qPrintable(run.out));
    }
};

// Makes a main function with a QCoreApplication, so the tests need no display. The moc file is
// included below because the class with Q_OBJECT stands in a source file, not in a header.
QTEST_GUILESS_MAIN(TestAdmin)
#include "test_admin.moc"
