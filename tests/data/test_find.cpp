// Finding a student by number digits, a part of the name, its pinyin or initials, on the file
// and on the server alike: what each typed text finds and in which order, the cap with its
// count, and the keys kept right by every way the register is written.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "data/engine.h"
#include "data/find.h"
#include "data/pinyin.h"
#include "data/runquery.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/transaction.h"
#include "fixture/enginedb.h"
#include "fixture/testdb.h"
#include "imports/importer.h"
#include "imports/kinds.h"

namespace {

// Polyphonic surnames, one name in two classes, an English name, a name with a middle dot, a
// ü, a surname standing later in a name, and numbers that hold one another.
const QList<QStringList> kStudents = {
    {"2023001", "张三", "男", "C1"},      {"2023002", "张小明", "男", "C1"},
    {"2023003", "张小明", "女", "C2"},    {"2023004", "曾国强", "男", "C1"},
    {"2023005", "单田芳", "男", "C2"},    {"2023006", "尉迟恭", "男", "C2"},
    {"2023007", "Tom Smith", "男", "C1"}, {"2023008", "阿依古丽·买买提", "女", "C2"},
    {"2023009", "吕布", "男", "C1"},      {"2023010", "李张", "女", "C1"},
    {"20230011", "赵六", "男", "C2"},     {"2023012", "查理", "男", "C1"},
};

// Takes four values: number, name, sex and class. The rest of the row is fixed, so every student
// added here has the telephone 139. The insert goes straight to the table, so on a server the keys
// still need a fill afterwards.
void AddStudent(const fixture::TempDatabase& db, const QStringList& s) {
    db.Exec(
        "insert into student_Form values (?, ?, ?, '2005-01-01', ?, '139', '2023-09-01', '', '')",
        s);
}

// Keeps the order in which the search ranked the students, so a comparison with this list checks
// the ranking as well as the matches.
QStringList Numbers(const data::FoundStudents& found) {
    QStringList numbers;
    for (const data::FoundStudent& student : found.shown) numbers << student.number;
    return numbers;
}

// A failed search ends the whole run through qFatal, because the QtTest checks return without a
// value and cannot stand in a function that returns one. The default limit lies well above the
// dozen students of the register, so only a test that sets up more can reach it.
data::FoundStudents Find(const QString& typed, int limit = 200) {
    data::FoundStudents found;
    QString error;
    if (!data::FindStudents(typed, limit, found, error))
        qFatal("find failed: %s", qPrintable(error));
    return found;
}

// What the windows' writes do: an append through the row set of all the table's columns.
bool Append(const QStringList& row, QString& status) {
    auto rows = data::RunQuery("select * from student_Form", {}, status);
    if (!rows) return false;
    rows->AddNew();
    // Fields are set by position, so the row must follow the column order of student_Form, as
    // Row() lays it out.
    for (int i = 0; i < row.size(); ++i) rows->Fields(i).SetValue(row.at(i));
    const bool added = rows->Update(status);
    rows->Close();
    return added;
}

QStringList Row(const QString& number, const QString& name) {
    return {number, name, "男", "2005-01-01", "C1", "139", "2023-09-01", "", ""};
}

// One value read straight from a database file, past the program.
QString FileValue(const QString& file, const char* sql) {
    // Opened read-only, so a wrong path fails instead of leaving a new empty file. A failed open,
    // a bad statement or no row gives a null string, which no caller's expected value equals, so
    // such a failure shows up in the comparison.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QString value;
    // The text belongs to the statement and is gone once that is finalized, so it is copied into
    // the QString first.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // Both calls accept null, so the failed paths need no branch of their own. The statement goes
    // first because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Each statement gets its own connection from the plain test server string, without a search_path,
// so callers must name the schema in the SQL itself.
void ServerExec(const QString& sql) {
    PGconn* conn = PQconnectdb(fixture::TestServer().toUtf8().constData());
    PQclear(PQexec(conn, sql.toUtf8().constData()));
    PQfinish(conn);
}

// QVERIFY2 returns only from this helper: after a failed fill the test is marked failed, but the
// calling function runs on.
void FillAll() {
    QString error;
    QVERIFY2(data::FillFindKeys(data::CurrentFindTarget(), {}, error), qPrintable(error));
}

}  // namespace

// Runs the searches against a real database, a file or a server as the environment decides. Every
// test function, and every data row of one, gets a new database with the same two classes and the
// students of kStudents, so a test may change the register freely.
class TestFind : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Runs once, ahead of every init(), so the temporary environment stands before the first
    // database is made.
    void initTestCase() {
        fixture::UseTemporaryEnvironment();
        qInfo("engine: %s", fixture::OnServer() ? "server" : "file");
    }

    void init() {
        db_.emplace(fixture::OnServer());
        db_->Exec("insert into class_Form values ('C1', '软件一班', '王', '')");
        db_->Exec("insert into class_Form values ('C2', '软件二班', '李', '')");
        for (const QStringList& student : kStudents) AddStudent(*db_, student);
        // Rows written past the program wait for their keys on a server.
        FillAll();
    }
    // Runs after a failed test too, so a database that a test left half changed never reaches the
    // next one.
    void cleanup() { db_.reset(); }

    // Each row pairs a typed text with the numbers it must find, in order. A row lists all the
    // matches, so a student found by mistake fails it just as a missing one does.
    void finds_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("numbers");
        const QStringList zhangs{"2023001", "2023002", "2023003"};
        QTest::newRow("surname, then the name holding it later")
            << "张" << zhangs + QStringList{"2023010"};
        QTest::newRow("initials") << "zs" << QStringList{"2023001"};
        QTest::newRow("initials, upper case") << "ZS" << QStringList{"2023001"};
        QTest::newRow("full pinyin") << "zhangsan" << QStringList{"2023001"};
        QTest::newRow("full pinyin with a blank") << "zhang san" << QStringList{"2023001"};
        QTest::newRow("initial then syllable") << "zsan" << QStringList{"2023001"};
        QTest::newRow("syllable then initial") << "zhangs" << QStringList{"2023001"};
        QTest::newRow("character then letter") << "张s" << QStringList{"2023001"};
        QTest::newRow("character then initials") << "张xm" << QStringList{"2023002", "2023003"};
        QTest::newRow("same name, two classes") << "zxm" << QStringList{"2023002", "2023003"};
        QTest::newRow("given name in letters") << "xiaoming" << QStringList{"2023002", "2023003"};
        QTest::newRow("given name in characters") << "小明" << QStringList{"2023002", "2023003"};
        QTest::newRow("a syllable, starting or later")
            << "zhang" << zhangs + QStringList{"2023010"};
        // Both readings of a polyphonic surname must find the student: 曾 answers to zeng and to
        // ceng, and further down 单 to shan and dan, 尉迟 to yuchi and weichi, 查 to zha and cha.
        QTest::newRow("曾 as a surname") << "zeng" << QStringList{"2023004"};
        QTest::newRow("曾 as commonly read") << "ceng" << QStringList{"2023004"};
        QTest::newRow("曾 by initials") << "zgq" << QStringList{"2023004"};
        QTest::newRow("单 as a surname") << "shantianfang" << QStringList{"2023005"};
        QTest::newRow("单 as commonly read") << "dtf" << QStringList{"2023005"};
        QTest::newRow("尉迟 as a surname") << "yuchigong" << QStringList{"2023006"};
        QTest::newRow("尉迟 by initials") << "ycg" << QStringList{"2023006"};
        QTest::newRow("尉迟 as commonly read") << "weichi" << QStringList{"2023006"};
        QTest::newRow("查 as a surname") << "zhali" << QStringList{"2023012"};
        QTest::newRow("查 commonly") << "chal" << QStringList{"2023012"};
        QTest::newRow("English first name") << "tom" << QStringList{"2023007"};
        QTest::newRow("English family name, any case") << "SMITH" << QStringList{"2023007"};
        QTest::newRow("English initials") << "ts" << QStringList{"2023007"};
        QTest::newRow("middle dot, after it") << "买买提" << QStringList{"2023008"};
        QTest::newRow("middle dot, across it") << "古丽·买" << QStringList{"2023008"};
        QTest::newRow("middle dot, in letters") << "maimaiti" << QStringList{"2023008"};
        // The typed text may stop partway through the name: aygl covers the first four characters
        // of 阿依古丽·买买提, and the dot takes no letter.
        QTest::newRow("middle dot, initials") << "aygl" << QStringList{"2023008"};
        QTest::newRow("ü typed v") << "lvbu" << QStringList{"2023009"};
        QTest::newRow("ü typed u") << "lubu" << QStringList{"2023009"};
        // 20230011 is 2023001 with one more digit, so both hold the typed text and the exact
        // number has to lead.
        QTest::newRow("exact number first, then those holding it")
            << "2023001" << QStringList{"2023001", "20230011"};
        QTest::newRow("digits within numbers") << "001" << QStringList{"2023001", "20230011"};
        QTest::newRow("digits at the end") << "12" << QStringList{"2023012"};
        QTest::newRow("nothing matches") << "xyz" << QStringList{};
        // Blanks count as nothing typed, and that finds nobody rather than the whole register.
        QTest::newRow("blanks only") << "   " << QStringList{};
    }
    void finds() {
        QFETCH(QString, typed);
        QFETCH(QStringList, numbers);
        const data::FoundStudents found = Find(typed);
        QCOMPARE(Numbers(found), numbers);
        // The total counts the matches before the cap. With twelve students and a limit of 200
        // nothing is cut off, so it must equal the number of rows shown.
        QCOMPARE(found.total, qint64(numbers.size()));
    }

    void showsTheRowOfEachStudent() {
        const data::FoundStudents found = Find("张s");
        QCOMPARE(found.shown.size(), 1);
        const data::FoundStudent& s = found.shown.first();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The class name comes from class_Form by way of C1, the other values from the
        // student's own row.
        QCOMPARE((QStringList{s.number, s.name, s.sex, s.classNo, s.className, s.telephone}),
                 (QStringList{"2023001", "张三", "男", "C1", "软件一班", "139"}));
    }

    // The best `limit` shown, and the count of all.
    void capsWithTheCount() {
        // The numbers run from 300000 to 300249, padded to equal length. All 250 share one name
        // and so match equally well, which leaves the number to order them: the first 200 end at
        // 300199.
        for (int i = 0; i < 250; ++i)
            AddStudent(*db_,
                       {QStringLiteral("30%1").arg(i, 4, 10, QChar(u'0')), "王芳", "女", "C1"});
        // init() filled the keys before these rows existed, so on a server they need a second
        // fill.
        FillAll();
        const data::FoundStudents found = Find("wangf", 200);
        QCOMPARE(found.total, qint64(250));
        QCOMPARE(found.shown.size(), 200);
        QCOMPARE(found.shown.first().number, "300000");
        QCOMPARE(found.shown.last().number, "300199");
    }

    // The windows' add, modify and delete, each in its own transaction: the keys follow at
    // once, with nothing left waiting.
    void keysFollowTheWindowsWrites() {
        QString status;
        {
            // The block ends the transaction's lifetime before the checks below, and before the
            // next one opens.
            data::Transaction transaction(data::Transaction::Write);
            QVERIFY(Append(Row("4001", "覃明"), status));
            QVERIFY2(transaction.Commit(status), qPrintable(status));
        }
        QString error;
        // No fill is called in this test, so a count of zero shows that the writes brought the
        // keys themselves.
        QCOMPARE(data::StudentsWithoutFindKeys(error), qint64(0));
        QCOMPARE(Numbers(Find("qinm")), QStringList{"4001"});
        {
            data::Transaction transaction(data::Transaction::Write);
            // A modify is a delete and an append of the same number within one transaction. The
            // keys of 覃明 must go and those of 朴真 must come, though the number stays 4001.
            data::RunQuery("delete from student_Form where student_NO=?", {"4001"}, status);
            QVERIFY(!data::IsFailure(status));
            QVERIFY(Append(Row("4001", "朴真"), status));
            QVERIFY2(transaction.Commit(status), qPrintable(status));
        }
        QCOMPARE(data::StudentsWithoutFindKeys(error), qint64(0));
        QCOMPARE(Numbers(Find("qinm")), QStringList{});
        QCOMPARE(Numbers(Find("piaozhen")), QStringList{"4001"});
        // 朴 is piao as a surname and pu as commonly read, so puz is the common reading followed by
        // the initial of 真.
        QCOMPARE(Numbers(Find("puz")), QStringList{"4001"});
        data::RunQuery("delete from student_Form where student_NO=?", {"4001"}, status);
        QVERIFY(!data::IsFailure(status));
        QCOMPARE(Numbers(Find("piaozhen")), QStringList{});
        // Counted in find_Form itself, so keys left behind for a deleted student would show even
        // if a search passed over them.
        QCOMPARE(db_->Value("select count(*) from find_Form where find_Stu = '4001'"), "0");
    }

    // An import adds and modifies students in one transaction: their keys follow with it.
    void keysFollowAnImport() {
        QTemporaryDir dir;
        const QString file = dir.path() + "/students.csv";
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(QStringLiteral("学号,姓名,性别,出生日期,班号,联系电话,入学日期,家庭住址,备注\r\n"
                                 "6001,覃明,男,2008-01-01,C1,1,2024-09-01,合肥,\r\n"
                                 "2023001,乐嘉,男,2008-01-01,C1,1,2024-09-01,合肥,\r\n")
                      .toUtf8());
        // Closing writes out what is still buffered, so the import reads the whole file.
        csv.close();
        QList<QStringList> first;
        QString encoding;
        QString error;
        // Reads just the header line and also sets the encoding, which ImportFile needs below.
        QVERIFY2(imports::FirstRows(file, QString(), 1, first, encoding, error), qPrintable(error));
        imports::Options options;
        options.kind = imports::Kind::Students;
        options.mapping = imports::GuessMapping(imports::Kind::Students, first.value(0));
        // 2023001 is already in the register, so it must be updated in place while 6001 is added:
        // one of each in the report.
        options.existing = imports::Existing::Update;
        const imports::Report report = imports::ImportFile(file, encoding, options);
        QVERIFY2(report.added == 1 && report.updated == 1, qPrintable(imports::Summary(report)));
        QCOMPARE(data::StudentsWithoutFindKeys(error), qint64(0));
        QCOMPARE(Numbers(Find("qinm")), QStringList{"6001"});
        QCOMPARE(Numbers(Find("yuej")), QStringList{"2023001"});
        // 2023001 was 张三 until the import renamed it 乐嘉, so its old key must no longer find
        // anyone.
        QCOMPARE(Numbers(Find("zsan")), QStringList{});
    }

    // A restore builds the file anew from a backup: the keys come with the students.
    void aRestoredFileHoldsTheKeys() {
        if (fixture::OnServer()) QSKIP("a restore puts a file in place");
        QTemporaryDir dir;
        const QString target = dir.path() + "/restored.db";
        QString error;
        QVERIFY2(data::BuildFromFile(db_->file(), target, db_->file(), {}, error),
                 qPrintable(error));
        // Read from the restored file directly, since searches go to the current database and not
        // to this copy.
        QCOMPARE(FileValue(target, "select find_Stu from find_Form where find_Key = 'zsan'"),
                 "2023001");
        QCOMPARE(FileValue(target, "select count(*) from find_Form where find_Key is null"), "0");
    }

    // A school copied from its file to a server and back: both find by the pinyin at once.
    void copiesCarryTheKeys() {
        if (!fixture::OnServer()) QSKIP("a copy needs the test server");
        fixture::TempDatabase school;
        for (const QStringList& student : kStudents) AddStudent(school, student);
        // The process id keeps runs that share one test server out of each other's schema. The
        // drop that follows clears what an interrupted run with the same id may have left.
        const QString schema = QStringLiteral("findcopy%1").arg(QCoreApplication::applicationPid());
        ServerExec("drop schema if exists " + schema + " cascade");
        ServerExec("create schema " + schema);
        // With the search_path set on the connection, unqualified table names resolve to the new
        // schema.
        const QString server =
            fixture::TestServer() + QStringLiteral(" options='-c search_path=%1'").arg(schema);
        QString counts;
        QString error;
        QVERIFY2(data::CopyFileToServer(school.file(), server, {}, counts, error),
                 qPrintable(error));
        // Find and StudentsWithoutFindKeys work on the current database, so the copy has to become
        // that before they can check it.
        QVERIFY(data::SetDatabaseServer(server));
        QCOMPARE(data::StudentsWithoutFindKeys(error), qint64(0));
        QCOMPARE(Numbers(Find("zsan")), QStringList{"2023001"});
        QVERIFY(data::SetDatabaseServer({}));
        data::CloseServerConnections();
        QTemporaryDir back;
        // The temporary directory starts empty and no Data folder is made here, so the copy back
        // has to create it.
        const QString file = back.path() + "/Data/Status.db";
        QVERIFY2(data::CopyServerToFile(server, file, counts, error), qPrintable(error));
        QCOMPARE(FileValue(file, "select find_Stu from find_Form where find_Key = 'yuchigong'"),
                 "2023006");
        QCOMPARE(FileValue(file, "select count(*) from find_Form where find_Key is null"), "0");
        ServerExec("drop schema " + schema + " cascade");
        // The current server was switched above, so the fixture's own is put back before the test
        // ends.
        QVERIFY(data::SetDatabaseServer(db_->server()));
    }

    // A database made before the keys: the table comes on first use, every student waiting,
    // and the fill tells its progress until none waits.
    void olderDatabaseGetsItsKeys() {
        fixture::TempDatabase older(fixture::OnServer());
        // A server has one trigger for all the events, while SQLite needs one for each. They go
        // before the table, because on a file a trigger left behind would make the inserts below
        // fail for want of find_Form.
        if (fixture::OnServer()) {
            older.Exec("drop trigger student_Form_find on student_Form");
            older.Exec("drop table find_Form");
        } else {
            for (const char* event : {"insert", "delete", "update"})
                older.Exec(QStringLiteral("drop trigger student_Form_find_%1").arg(event));
            older.Exec("drop table find_Form");
        }
        for (const QStringList& student : kStudents) AddStudent(older, student);
        QString error;
        // This first call has to cope with the missing table, and then counts all twelve students
        // as waiting.
        QCOMPARE(data::StudentsWithoutFindKeys(error), qint64(kStudents.size()));
        // Meanwhile the digits find by number.
        QCOMPARE(Numbers(Find("2023001")), (QStringList{"2023001", "20230011"}));
        QCOMPARE(Numbers(Find("zs")), QStringList{});
        QList<std::pair<qint64, qint64>> heard;
        QVERIFY2(data::FillFindKeys(
                     data::CurrentFindTarget(),
                     [&](qint64 done, qint64 total) {
                         heard.append({done, total});
                         return true;
                     },
                     error),
                 qPrintable(error));
        // The last report must be (12, 12): done has reached the total, and the total is the whole
        // register.
        QCOMPARE(heard.last(),
                 (std::pair<qint64, qint64>(qint64(kStudents.size()), qint64(kStudents.size()))));
        QCOMPARE(data::StudentsWithoutFindKeys(error), qint64(0));
        QCOMPARE(Numbers(Find("zs")), QStringList{"2023001"});
        // The triggers stand again: a student added now is found at once on the file, and
        // waits on the server for the next fill.
        AddStudent(older, {"5001", "乐嘉", "男", "C1"});
        if (fixture::OnServer()) FillAll();
        QCOMPARE(Numbers(Find("yuej")), QStringList{"5001"});
    }

  private:
    // Optional, so that no database is made when the test object is constructed in main, before
    // initTestCase has set the environment. It is empty between tests.
    std::optional<fixture::TempDatabase> db_;
};

// The keys of a name, by themselves.
class TestFindKeys : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The lists name keys that must be present, not all the keys of a name. Starting keys begin at
    // the front of the name, the others further in.
    void keys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("starting");
        QTest::addColumn<QStringList>("within");
        // Each character may stand as itself, as its syllable or, as in zsan, by its initial, and
        // forms may mix, as in 张san.
        QTest::newRow("two characters")
            << "张三" << QStringList{"张三", "zhangsan", "zsan", "张san"}
            << QStringList{"三", "san"};
        // A single character has nothing further in, so only starting keys are expected, one for
        // each reading.
        QTest::newRow("surname read two ways")
            << "曾" << QStringList{"曾", "zeng", "ceng"} << QStringList{};
        // Case and the blank are dropped, giving tomli, and tli takes the first word by its
        // initial. A later key may begin inside a word, as omli does.
        QTest::newRow("English") << "Tom Li" << QStringList{"tomli", "tli"}
                                 << QStringList{"omli", "li"};
    }
    void keys() {
        QFETCH(QString, name);
        QFETCH(QStringList, starting);
        QFETCH(QStringList, within);
        QStringList start, later;
        for (const data::FindKey& key : data::FindKeysOfName(name))
            (key.place == data::FindPlace::Start ? start : later) << key.key;
        for (const QString& key : starting) QVERIFY2(start.contains(key), qPrintable(key));
        for (const QString& key : within) QVERIFY2(later.contains(key), qPrintable(key));
        // A key filed under both places would make the same text count as a start and as a later
        // match, so the two lists must not overlap.
        for (const QString& key : start) QVERIFY2(!later.contains(key), qPrintable(key));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestFindKeys keys;
    TestFind find;
    // A single | evaluates both sides, so both classes run even when one fails, where || would
    // skip the second. qExec returns the number of failures, so the exit code is zero only if both
    // pass.
    return QTest::qExec(&keys, argc, argv) | QTest::qExec(&find, argc, argv);
}

#include "test_find.moc"
