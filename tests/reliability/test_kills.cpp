// The program killed (SIGKILL) at random moments while a window writes: a copy of this test
// program runs one of the screens' write operations round after round on a real file, and is
// killed; after every kill the file is whole, every record stands once with its old or its
// new values, and the tally holds the real counts. Database creation is killed the same way.
//
// The admin tool's commands that write files (a restore, a backup, an export, the copy from a
// server into a file) are killed the same way: what they leave is either nothing or a whole
// file, and what a killed one left goes before the next one is done.
//
// QUILLON_KILLS sets the kills per kind (50 in the suite, 500 in the long run);
// QUILLON_KILL_SEED repeats a run's moments.

#include <signal.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "data/backup.h"
#include "data/connection.h"
#include "fixture/enginedb.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/messagebox.h"
#include "reliability/checks.h"
#include "reliability/operations.h"
#include "shared/newdatabase.h"
#include "shared/passwords.h"

namespace {

const char* const kChildFlag = "--kill-child";
const char* const kCreation = "database creation";
// The longest a child writes before it is killed, from its first write on: longer for a
// password change and a creation, whose password hashes take most of a round.
constexpr int kLongestRunMs = 250;
constexpr int kLongestHashingMs = 900;
constexpr int kCreationHoldMs = 200;

int Kills() {
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("QUILLON_KILLS", &ok);
    return ok && kills > 0 ? kills : 50;
}

quint32 Seed() {
    bool ok = false;
    return qEnvironmentVariableIsSet("QUILLON_KILL_SEED")
               ? quint32(qEnvironmentVariableIntValue("QUILLON_KILL_SEED", &ok))
               : QRandomGenerator::global()->generate();
}

// The admin tool with a home of its own (the default database password).
QProcessEnvironment AdminEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    return env;
}

// Runs the admin tool; with `killAfterMs` >= 0 it is killed that long after its start unless
// it has finished by then. True when it ran to its end with exit code 0.
bool RunAdmin(const QStringList& args, const QString& home, int killAfterMs = -1) {
    QProcess admin;
    admin.setProcessEnvironment(AdminEnvironment(home));
    admin.start(QStringLiteral(QUILLON_ADMIN), args);
    if (!admin.waitForStarted(60000)) return false;
    if (killAfterMs >= 0 && !admin.waitForFinished(killAfterMs)) {
        ::kill(static_cast<pid_t>(admin.processId()), SIGKILL);
        admin.waitForFinished(60000);
        return false;
    }
    admin.waitForFinished(120000);
    if (admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0)
        qWarning("%s", admin.readAllStandardError().constData());
    return admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
}

// How long one whole run takes here, so that the kills fall across all of it.
int WholeRunMs(const QStringList& args, const QString& home) {
    QElapsedTimer clock;
    clock.start();
    if (!RunAdmin(args, home)) return -1;
    return static_cast<int>(clock.elapsed());
}

// Reads the child's lines until one is `line`; false when the child says nothing more.
bool LineArrives(QProcess& child, const char* line) {
    for (;;) {
        while (child.canReadLine())
            if (child.readLine().trimmed() == line) return true;
        if (!child.waitForReadyRead(60000)) return false;
    }
}

// The files of `folder` whose names match `pattern`.
QStringList Matching(const QString& folder, const QString& pattern) {
    QStringList found;
    const QRegularExpression names(pattern);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (names.match(name).hasMatch()) found << name;
    return found;
}

// The child: the operation over and over, "ready" once the first write is about to start and
// "done" after every round.
int RunChild(const QString& kind, const QString& folder, int firstRound) {
    data::SetDataFolder(folder);
    forms::MessageRecorder quiet;
    const QString file = data::DatabaseFileIn(folder);
    const auto say = [](const char* line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    const auto ready = [&] { say("ready\n"); };
    for (int round = firstRound;; ++round) {
        if (kind == QLatin1String(kCreation)) {
            if (round == firstRound) ready();
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(file + QLatin1String(suffix));
            QString error;
            if (!shared::CreateNewDatabase(file, QStringLiteral("admin"), QStringLiteral("pw"),
                                           error))
                return 2;
            // The made file stands a while before the next round removes it again.
            QThread::msleep(kCreationHoldMs);
            say("done\n");
        } else {
            std::unique_ptr<QWidget> window;
            const std::function<void()> click = proof::FindOperation(kind)->prepare(window, round);
            if (round == firstRound) ready();
            click();
            say("done\n");
            window.reset();
            fixture::CloseAllWindows();
        }
    }
}

QString SeededSchool() {
    static const QString teach = shared::HashPassword(QLatin1String(proof::kTeachPassword));
    return QString::fromUtf8(proof::kSchool) +
           QStringLiteral("insert into user_Form values ('teach', '%1', '2006-01-01 00:00:00');")
               .arg(teach);
}

// What is wrong with the records after a kill during `kind`; empty when nothing is.
QString Wrong(const QString& kind, const QString& file) {
    using proof::RowsOf;
    const auto one = [&](const QString& sql, const QList<QStringList>& allowed) -> QString {
        const QList<QStringList> rows = RowsOf(file, sql);
        if (rows.size() != 1) return QStringLiteral("%1 rows for: %2").arg(rows.size()).arg(sql);
        if (!allowed.contains(rows[0]))
            return QStringLiteral("%1 in: %2").arg(rows[0].join(u'|'), sql);
        return {};
    };
    const auto noneTwice = [&](const QString& table, const QString& key) -> QString {
        const QList<QStringList> twice = RowsOf(
            file,
            QStringLiteral("select %1 from %2 group by %1 having count(*) > 1").arg(key, table));
        return twice.isEmpty() ? QString()
                               : QStringLiteral("%1 twice in %2").arg(twice[0].value(0), table);
    };
    if (kind == QLatin1String("class modify"))
        return one(
            QStringLiteral("select class_Name, class_Tea from class_Form where class_NO='C1'"),
            {{"一班", "王"}, {"甲班", "赵"}, {"乙班", "钱"}});
    if (kind == QLatin1String("student modify"))
        return one(QStringLiteral("select student_Adr, student_Tel, student_Name from student_Form "
                                  "where student_NO='S1'"),
                   {{"合肥", "", "张三"}, {"东街", "111", "张三"}, {"西街", "222", "张三"}});
    if (kind == QLatin1String("score modify"))
        return one(QStringLiteral("select score_Val, score_Stu, score_Cou from score_Form "
                                  "where score_NO='K1'"),
                   {{"90", "S1", "英语"}, {"61", "S1", "英语"}, {"62", "S1", "英语"}});
    if (kind == QLatin1String("password change")) {
        const QList<QStringList> rows =
            RowsOf(file, QStringLiteral("select user_PWD from user_Form where user_ID='teach'"));
        if (rows.size() != 1) return QStringLiteral("teach stands %1 times").arg(rows.size());
        const QString which = proof::PasswordOf(rows[0].value(0));
        if (which != QLatin1String(proof::kTeachPassword) &&
            which != QLatin1String(proof::kTeachNewPassword))
            return QStringLiteral("teach's password is neither the old nor the new one");
        return {};
    }
    if (kind == QLatin1String("student add")) {
        QString wrong = noneTwice(QStringLiteral("student_Form"), QStringLiteral("student_NO"));
        const QList<QStringList> partial = RowsOf(
            file,
            QStringLiteral("select student_NO from student_Form where student_NO like 'N%' and "
                           "not (student_Name='王小明' and student_Cla='C1' and "
                           "student_Bir='1990-03-05' and student_Adr='合肥')"));
        if (wrong.isEmpty() && !partial.isEmpty())
            wrong = partial[0].value(0) + QStringLiteral(" incomplete");
        return wrong;
    }
    if (kind == QLatin1String("score add")) {
        QString wrong = noneTwice(QStringLiteral("score_Form"), QStringLiteral("score_NO"));
        const QList<QStringList> partial = RowsOf(
            file,
            QStringLiteral("select score_NO from score_Form where score_Per like '2007-%' and "
                           "not (score_Cla='C1' and score_Stu='S2' and score_Cou='英语' and "
                           "score_Val='75')"));
        if (wrong.isEmpty() && !partial.isEmpty())
            wrong = partial[0].value(0) + QStringLiteral(" incomplete");
        return wrong;
    }
    if (kind == QLatin1String("every course")) {
        const QList<QStringList> rows = RowsOf(
            file, QStringLiteral("select group_concat(course_Name, ',') from (select course_Name "
                                 "from class_Cour where class_NO='C1' order by course_Name)"));
        const QString courses = rows.value(0).value(0);
        const QStringList allowed = {QStringLiteral("英语"), QStringLiteral("<null>"),
                                     QStringLiteral("体育,英语,高数")};
        if (!allowed.contains(courses)) return QStringLiteral("C1's courses are ") + courses;
        return noneTwice(QStringLiteral("class_Cour"), QStringLiteral("class_NO || course_Name"));
    }
    return {};
}

// What the operation changes, to tell that the kills met a child that was writing.
QString State(const QString& kind, const QString& file) {
    if (kind == QLatin1String("password change"))
        return proof::PasswordOf(
            proof::RowsOf(file,
                          QStringLiteral("select user_PWD from user_Form where user_ID='teach'"))
                .value(0)
                .value(0));
    const QHash<QString, QString> queries = {
        {"class modify", "select class_Name from class_Form where class_NO='C1'"},
        {"student modify", "select student_Adr from student_Form where student_NO='S1'"},
        {"score modify", "select score_Val from score_Form where score_NO='K1'"},
        {"student add", "select count(*) from student_Form"},
        {"score add", "select count(*) from score_Form"},
        {"every course", "select count(*) from class_Cour where class_NO='C1'"},
        {kCreation, "select count(*) from user_Form"},
    };
    return proof::RowsOf(file, queries.value(kind)).value(0).value(0);
}

}  // namespace

class TestKills : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        proof::KnownPasswords() = {QLatin1String(proof::kTeachPassword),
                                   QLatin1String(proof::kTeachNewPassword)};
    }

    // A command killed anywhere leaves at worst its working file; the next one removes it, so
    // that a long run of kills never fills the disk with half copies.
    void killedCommandsLeaveNothingForLong_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("folder");  // under the data folder, or "out"
        QTest::addColumn<QString>("pattern");
        // One left by a run of a day before, whether or not a kill here leaves one.
        QTest::addColumn<QString>("planted");
        QTest::newRow("restore") << QStringList{"restore", "--from", "@chosen", "--yes"}
                                 << "Data/Backups"
                                 << R"(\.partial)"
                                 << "Status-20200101-080000-restore.db.partial";
        QTest::newRow("backup") << QStringList{"backup"} << "Data/Backups"
                                << R"(\.partial)"
                                << "Status-20200101-080000.db.partial";
        QTest::newRow("xlsx export")
            << QStringList{"export", "--table", "score_Form",      "--format",
                           "xlsx",   "--to",    "@out/scores.xlsx"}
            << "out"
            << R"(^\.scores\.xlsx\.)"
            << ".scores.xlsx.quillon-Ab12Cd";
    }
    void killedCommandsLeaveNothingForLong() {
        QFETCH(QStringList, args);
        QFETCH(QString, folder);
        QFETCH(QString, pattern);
        QFETCH(QString, planted);
        fixture::TempDatabase db;
        QVERIFY(proof::ExecAll(db.file(), SeededSchool()));
        QVERIFY(proof::ExecAll(
            db.file(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                      "from n where i < 40000) insert into score_Form select "
                                      "printf('B%07d', i), '2005-1', 'C1', 'S1', '语文', '70' "
                                      "from n;")));
        const QString chosen = db.folder() + QStringLiteral("/chosen.db");
        QVERIFY(data::SnapshotDatabase(chosen).ok());
        data::SettleDatabase();
        QDir().mkpath(db.folder() + QStringLiteral("/out"));
        QTemporaryDir home;
        for (QString& arg : args)
            arg.replace(QStringLiteral("@chosen"), chosen)
                .replace(QStringLiteral("@out"), db.folder() + QStringLiteral("/out"));
        args << QStringLiteral("--data-dir") << db.folder();
        const QString watched = folder == QLatin1String("out")
                                    ? db.folder() + QStringLiteral("/out")
                                    : db.folder() + u'/' + folder;

        const int span = WholeRunMs(args, home.path());
        QVERIFY2(span >= 0, "the command does not run to its end");
        QDir().mkpath(watched);
        QFile old(watched + u'/' + planted);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("half a file");
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                QFileDevice::FileModificationTime));
        old.close();
        const quint32 seed = Seed();
        QRandomGenerator moments(seed);
        const int kills = std::max(1, Kills() / 2);
        int leftSomething = 0;
        for (int kill = 0; kill < kills; ++kill) {
            RunAdmin(args, home.path(), int(moments.bounded(span + span / 5 + 1)));
            const QStringList left = Matching(watched, pattern);
            if (!left.isEmpty() && left != QStringList{planted}) ++leftSomething;
        }
        QVERIFY(RunAdmin(args, home.path()));
        QCOMPARE(Matching(watched, pattern), QStringList());
        QCOMPARE(proof::Unsoundness(db.file()), QString());
        qInfo(
            "%s: %d kills (seed %u) in a run of %d ms, %d left a working file; none after the "
            "next whole run",
            QTest::currentDataTag(), kills, seed, span, leftSomething);
    }

    // A copy from the server into a file, killed anywhere, leaves no file or a whole one with
    // every record; never an empty school that passes the checks. The copy runs again after.
    void killedCopyFromServerLeavesNoEmptySchool() {
        if (!fixture::OnServer()) QSKIP("the copy needs the test server");
        fixture::EngineDatabase server;
        server.Exec(QStringLiteral("insert into class_Form values ('C1', '一班', '王', '')"));
        server.Exec(QStringLiteral(
            "insert into student_Form select 'S' || g, '学生', '男', date '2008-01-01', 'C1', "
            "'', date '2024-09-01', '合肥', '' from generate_series(1, 3000) g"));
        server.Exec(QStringLiteral(
            "insert into score_Form select 'K' || g, '2005-1', 'C1', 'S' || (g % 3000 + 1), "
            "'语文', '70' from generate_series(1, 30000) g"));
        QTemporaryDir target;
        QTemporaryDir home;
        const QString file = data::DatabaseFileIn(target.path());
        const QStringList args = {"copy", "--from-server", server.server(), "--to-file",
                                  target.path()};
        const data::RecordCounts all{1, 3000, 30000, 0};
        const auto whole = [&]() -> QString {
            const data::BackupResult check =
                data::CheckDatabaseFile(file, data::DatabasePassword());
            if (!check.ok()) return QStringLiteral("the file does not pass: ") + check.detail;
            if (!(check.counts == all))
                return QStringLiteral("%1 students and %2 scores")
                    .arg(check.counts.students)
                    .arg(check.counts.scores);
            return {};
        };
        const int span = WholeRunMs(args, home.path());
        QVERIFY2(span >= 0, "the copy does not run to its end");
        QCOMPARE(whole(), QString());
        QVERIFY(QFile::remove(file));

        const quint32 seed = Seed();
        QRandomGenerator moments(seed);
        const int kills = std::max(1, Kills() / 2);
        int complete = 0, absent = 0;
        for (int kill = 0; kill < kills; ++kill) {
            RunAdmin(args, home.path(), int(moments.bounded(span + span / 5 + 1)));
            if (!QFile::exists(file)) {
                ++absent;
                continue;
            }
            const QString where = QStringLiteral("kill %1 (seed %2): ").arg(kill).arg(seed);
            QVERIFY2(whole().isEmpty(), qPrintable(where + whole()));
            ++complete;
            QVERIFY(QFile::remove(file));
        }
        QVERIFY2(absent > 0, qPrintable(QStringLiteral("seed %1: no kill met a copy").arg(seed)));
        QVERIFY(RunAdmin(args, home.path()));
        QCOMPARE(whole(), QString());
        QCOMPARE(QDir(target.path() + QStringLiteral("/Data")).entryList(QDir::Files),
                 QStringList{"Status.db"});
        qInfo(
            "copy from the server: %d kills (seed %u) in a copy of %d ms, whole after %d, no "
            "file after %d",
            kills, seed, span, complete, absent);
    }

    void killedMidWriteLeavesEveryRecordOnce_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"class modify", "student modify", "score modify", "student add",
                                 "score add", "password change", "every course", kCreation})
            QTest::newRow(kind) << QString::fromUtf8(kind);
    }
    void killedMidWriteLeavesEveryRecordOnce() {
        QFETCH(QString, kind);
        fixture::TempDatabase db;
        QVERIFY(proof::ExecAll(db.file(), SeededSchool()));
        const bool creation = kind == QLatin1String(kCreation);
        QTemporaryDir made;
        const QString folder = creation ? made.path() : db.folder();
        const QString file = data::DatabaseFileIn(folder);
        QDir().mkpath(folder + "/Data");

        bool ok = false;
        const quint32 seed = qEnvironmentVariableIsSet("QUILLON_KILL_SEED")
                                 ? qEnvironmentVariableIntValue("QUILLON_KILL_SEED", &ok)
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator moments(seed);
        const int kills = Kills();
        int whole = 0, absent = 0;
        QSet<QString> states;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kChildFlag), kind, folder, QString::number(kill)});
            QVERIFY2(child.waitForReadyRead(60000),
                     qPrintable(QStringLiteral("seed %1: the child never got ready").arg(seed)));
            // Every other kill falls after a whole round, however slow the machine is, so that
            // the kills are sure to meet written records as well as writes under way.
            if (kill % 2 == 1)
                QVERIFY2(
                    LineArrives(child, "done"),
                    qPrintable(QStringLiteral("seed %1: the child never ended a round").arg(seed)));
            const bool hashing = creation || kind == QLatin1String("password change");
            QThread::msleep(moments.bounded(hashing ? kLongestHashingMs : kLongestRunMs));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            const QString where =
                QStringLiteral("%1, kill %2 (seed %3)").arg(kind).arg(kill).arg(seed);
            if (creation && !QFile::exists(file)) {
                ++absent;
                continue;
            }
            const QString unsound = proof::Unsoundness(file);
            QVERIFY2(unsound.isEmpty(), qPrintable(where + ": " + unsound));
            const QString wrong =
                creation ? (proof::RowsOf(file, QStringLiteral("select user_ID from user_Form")) ==
                                    QList<QStringList>{{"admin"}}
                                ? QString()
                                : QStringLiteral("no whole first account"))
                         : Wrong(kind, file);
            QVERIFY2(wrong.isEmpty(), qPrintable(where + ": " + wrong));
            states.insert(State(kind, file));
            ++whole;
        }
        // The kills met writes: the records went through more than one state (for creation,
        // a file was made whole before some kill).
        QVERIFY2(creation ? whole > 0 : states.size() > 1,
                 qPrintable(QStringLiteral("seed %1: nothing was ever written").arg(seed)));
        qInfo("%s: %d kills (seed %u), the file whole after %d, no file yet after %d",
              qPrintable(kind), kills, seed, whole, absent);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kChildFlag) == 0) {
        fixture::UseTemporaryEnvironment();
        return RunChild(QString::fromUtf8(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QString::fromLatin1(argv[4]).toInt());
    }
    TestKills test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kills.moc"
