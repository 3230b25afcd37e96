// An import after its dry run, while another desk writes the same records in between: the
// import writes a row only while the table still holds under its key what the dry run found
// there. The other desk is a connection of its own (plain SQL past the program's data layer),
// on the file and on the server.

#include <QFile>
#include <QTest>
#include <algorithm>

#include "data/connection.h"
#include "data/failure.h"
#include "data/transaction.h"
#include "fixture/enginedb.h"
#include "fixture/guessedimport.h"
#include "fixture/testdb.h"
#include "imports/importer.h"

namespace {

using imports::Existing;
using imports::Kind;
using imports::Outcome;

// Taken from the importer's own constant, so the expected refusals follow its wording.
const QString kChanged = QString::fromUtf8(imports::kChangedSinceDryRun);

// The tests count on what is missing here as much as on what is present: there is no student
// 2024003, and 数学 is on the list of C1 but not of C2. Another student added here would change the
// expected row lists and the totals of 2 and 1002 below.
const QStringList kSeed = {
    "insert into class_Form values ('C1', '一班', '王老师', '')",
    "insert into class_Form values ('C2', '二班', '李老师', '')",
    "insert into student_Form values ('2024001', '张三', '男', '2008-01-05', 'C1', "
    "'13800000001', '2024-09-01', '合肥', '')",
    "insert into student_Form values ('2024002', '李四', '女', '2008-02-15', 'C1', "
    "'13800000002', '2024-09-01', '芜湖', '')",
    "insert into course_Form values ('数学', '')",
    "insert into class_Cour values ('C1', '数学')",
    "insert into score_Form values ('k1', '2024A', 'C1', '2024001', '数学', '80')",
};

// The file each kind imports: every record it names stands in the seed but 2024003.
const char* FileOf(Kind kind) {
    switch (kind) {
        case Kind::Students:
            // Against the seed, 2024001 gets a new address, 2024002 gets a remark and 2024003 is
            // new, so one file holds two updates and an insert.
            return "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\n"
                   "2024001,张三,男,2008-01-05,C1,13800000001,2024-09-01,马鞍山,\n"
                   "2024002,李四,女,2008-02-15,C1,13800000002,2024-09-01,芜湖,班长\n"
                   "2024003,王五,男,2008-03-01,C1,139,2024-09-01,安庆,\n";
        case Kind::Scores:
            // The file does not carry the score's key k1; the period, class, student and course
            // lead to the seeded record, whose 80 becomes 95.
            return "期号,班号,学号,课程,成绩\n2024A,C1,2024001,数学,95\n";
        case Kind::Classes:
            return "班级编号,班级名称,导员姓名,备注信息\nC1,一班,赵老师,\n";
        case Kind::Courses:
            // One course for two classes: the second row meets the course as the first wrote it.
            return "课程名,备注,班号\n数学,必修,C1\n数学,必修,C2\n";
    }
    return "";
}

// Serves both the dry run and the real one, so that the two differ only in what the caller passes.
// A dry run notes what it finds under each key; a real run gets those notes through found, which
// must outlive the call. With a null found there is nothing to compare with.
imports::Report Run(const QString& file, Kind kind, Existing existing, bool skipRefused,
                    bool dryRun, const std::vector<quint64>* found,
                    const imports::Progress& progress = {}) {
    imports::Options options;
    options.kind = kind;
    options.existing = existing;
    options.skipRefused = skipRefused;
    options.dryRun = dryRun;
    options.noteFound = dryRun;
    options.foundByDryRun = found;
    options.progress = progress;
    return fixture::ImportWritten(file, options);
}

}  // namespace

class TestImportChanged : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TempDatabase> db_;

  private Q_SLOTS:
    // Qt Test calls this before each data row, not just before each test function, so what the
    // other desk changed in one row is gone in the next.
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>(fixture::OnServer());
        for (const QString& statement : kSeed) db_->Exec(statement);
    }
    void cleanup() { db_.reset(); }

    // Each row gives one statement for the other desk and what must come of it: the outcome, the
    // refusals, and the rows the check query then returns.
    void aRowChangedAfterTheDryRunIsNotWrittenOver_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Existing>("existing");
        QTest::addColumn<bool>("skipRefused");
        QTest::addColumn<QString>("between");  // the other desk's statement
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("refusals");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QList<QStringList>>("rows");
        const QString students =
            "select student_NO, student_Tel, student_Adr, student_Rem from "
            "student_Form order by student_NO";
        const QList<QStringList> seeded = {{"2024001", "13800000001", "合肥", ""},
                                           {"2024002", "13800000002", "芜湖", ""}};
        const QString line2 = QStringLiteral("第 2 行: ") + kChanged;
        const QString line3 = QStringLiteral("第 3 行: ") + kChanged;
        const QString line4 = QStringLiteral("第 4 行: ") + kChanged;

        QTest::newRow("nothing changed")
            << Kind::Students << Existing::Update << false << QString() << Outcome::Written
            << QStringList{} << students
            << QList<QStringList>{{"2024001", "13800000001", "马鞍山", ""},
                                  {"2024002", "13800000002", "芜湖", "班长"},
                                  {"2024003", "139", "安庆", ""}};
        // The file would change only the address and the other desk changed only the phone, yet
        // the row is refused: the record is compared as a whole. With skipRefused off, that one
        // refusal also keeps out the remark of 2024002 and the new student 2024003.
        QTest::newRow("phone changed: the whole file stays out")
            << Kind::Students << Existing::Update << false
            << "update student_Form set student_Tel='13999999999' where student_NO='2024001'"
            << Outcome::Refused << QStringList{line2} << students
            << QList<QStringList>{{"2024001", "13999999999", "合肥", ""}, seeded[1]};
        QTest::newRow("phone changed: the other rows go in")
            << Kind::Students << Existing::Update << true
            << "update student_Form set student_Tel='13999999999' where student_NO='2024001'"
            << Outcome::Written << QStringList{line2} << students
            << QList<QStringList>{{"2024001", "13999999999", "合肥", ""},
                                  {"2024002", "13800000002", "芜湖", "班长"},
                                  {"2024003", "139", "安庆", ""}};
        // The dry run found nothing under 2024003, so a record standing there now is a change as
        // well. It keeps the other desk's phone and address instead of being updated.
        QTest::newRow("added by the other desk")
            << Kind::Students << Existing::Update << true
            << "insert into student_Form values ('2024003', '王五', '男', '2008-03-01', 'C1', "
               "'137', '2024-09-01', '铜陵', '')"
            << Outcome::Written << QStringList{line4} << students
            << QList<QStringList>{{"2024001", "13800000001", "马鞍山", ""},
                                  {"2024002", "13800000002", "芜湖", "班长"},
                                  {"2024003", "137", "铜陵", ""}};
        // A record that was there in the dry run and is gone now is refused, not added again;
        // otherwise the import would undo the deletion.
        QTest::newRow("deleted by the other desk")
            << Kind::Students << Existing::Update << true
            << "delete from student_Form where student_NO='2024002'" << Outcome::Written
            << QStringList{line3} << students
            << QList<QStringList>{{"2024001", "13800000001", "马鞍山", ""},
                                  {"2024003", "139", "安庆", ""}};
        // Skipping writes nothing over a record, so nothing is lost by it.
        QTest::newRow("changed, but skipped")
            << Kind::Students << Existing::Skip << false
            << "update student_Form set student_Tel='13999999999' where student_NO='2024001'"
            << Outcome::Written << QStringList{} << students
            << QList<QStringList>{{"2024001", "13999999999", "合肥", ""},
                                  seeded[1],
                                  {"2024003", "139", "安庆", ""}};
        QTest::newRow("deleted, then added by the import")
            << Kind::Students << Existing::Skip << true
            << "delete from student_Form where student_NO='2024002'" << Outcome::Written
            << QStringList{line3} << students
            << QList<QStringList>{seeded[0], {"2024003", "139", "安庆", ""}};
        QTest::newRow("score changed")
            << Kind::Scores << Existing::Update << false
            << "update score_Form set score_Val='60' where score_NO='k1'" << Outcome::Refused
            << QStringList{line2} << "select score_NO, score_Val from score_Form"
            << QList<QStringList>{{"k1", "60"}};
        // The other desk changes the name while the file changes the teacher. The refusal leaves
        // the new name beside the old teacher.
        QTest::newRow("class name changed")
            << Kind::Classes << Existing::Update << false
            << "update class_Form set class_Name='二班' where class_NO='C1'" << Outcome::Refused
            << QStringList{line2}
            << "select class_Name, class_Tea from class_Form where class_NO='C1'"
            << QList<QStringList>{{"二班", "王老师"}};
        // The first row changes the course's remark, so the second no longer meets what the dry
        // run read from the seed. The import must not take its own write for another desk's, and
        // C2 gets the course too.
        QTest::newRow("course for two classes, nothing changed")
            << Kind::Courses << Existing::Update << false << QString() << Outcome::Written
            << QStringList{} << "select * from class_Cour order by class_NO"
            << QList<QStringList>{{"C1", "数学"}, {"C2", "数学"}};
        // Both rows carry the same course, so one change to it refuses both lines.
        QTest::newRow("course's remark changed")
            << Kind::Courses << Existing::Update << false
            << "update course_Form set course_Rem='选修' where course_Name='数学'"
            << Outcome::Refused << QStringList{line2, line3} << "select * from course_Form"
            << QList<QStringList>{{"数学", "选修"}};
        QTest::newRow("course taken off the class's list")
            << Kind::Courses << Existing::Update << false
            << "delete from class_Cour where class_NO='C1'" << Outcome::Refused
            << QStringList{line2} << "select * from class_Cour" << QList<QStringList>{};
    }
    void aRowChangedAfterTheDryRunIsNotWrittenOver() {
        QFETCH(Kind, kind);
        QFETCH(Existing, existing);
        QFETCH(bool, skipRefused);
        QFETCH(QString, between);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, refusals);
        QFETCH(QString, check);
        QFETCH(QList<QStringList>, rows);
        const QString file = db_->folder() + QStringLiteral("/import.csv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(FileOf(kind));
        // Closing writes out what is still buffered; the import opens the file by its path and has
        // to see all of it.
        out.close();

        const imports::Report dry = Run(file, kind, existing, skipRefused, true, nullptr);
        QCOMPARE(dry.outcome, Outcome::DryRun);
        // The dry run must refuse nothing, so that a refusal in the real run can only come from
        // the statement in between.
        QCOMPARE(imports::RefusalLines(dry), QStringList{});
        if (!between.isEmpty()) db_->Exec(between);
        // Same file and same options as the dry run, now with its notes. They belong to dry, which
        // therefore has to stay alive during this call.
        const imports::Report report = Run(file, kind, existing, skipRefused, false, &dry.found);
        QCOMPARE(report.outcome, outcome);
        QCOMPARE(imports::RefusalLines(report), refusals);
        QCOMPARE(db_->Rows(check), rows);
    }

    // Another desk changes a student that the import has not reached yet, after the import's
    // transaction began: on the server the import's write of that student collides, and the
    // import reads the whole file again on what that desk committed. The progress it told
    // never goes back, and a run that is given up keeps nothing and counts nothing.
    void aCollidedImportRunsAgain_data() {
        // Says whether the other desk writes only during the first run, so that the second
        // succeeds, or again during each run until the import gives up.
        QTest::addColumn<bool>("always");
        QTest::newRow("once") << false;
        QTest::newRow("every run") << true;
    }
    void aCollidedImportRunsAgain() {
        if (!fixture::OnServer()) QSKIP("the file's write lock keeps every other desk out");
        QFETCH(bool, always);
        // Two batches of new students and, in a third, one that the seed holds.
        QByteArray text = "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\n";
        // The numbers 2030000 to 2030999 are not in the seed, so these 1000 rows are inserts. The
        // seeded student comes last, as row 1001, which leaves time to change it before the import
        // gets there.
        for (int n = 0; n < 1000; ++n)
            text +=
                QByteArray::number(2030000 + n) + ",张三,男,2008-01-05,C1,139,2024-09-01,合肥,\n";
        text += "2024001,张三,男,2008-01-05,C1,13800000001,2024-09-01,马鞍山,\n";
        const QString file = db_->folder() + QStringLiteral("/import.csv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();

        QList<qint64> toldRows;
        QList<qint64> toldPositions;
        bool collided = false;
        // No notes of a dry run are passed, so the other desk's change leads to a collision and a
        // new run instead of a refused row.
        const imports::Report report =
            Run(file, Kind::Students, Existing::Update, false, false, nullptr,
                [&](qint64 rows, qint64 position, qint64) {
                    toldRows << rows;
                    toldPositions << position;
                    // 1000 is told in the first run at its thousandth row, in a run after it
                    // already at its five hundredth, the furthest told standing: either way
                    // before the import reaches the seeded student.
                    if (rows == 1000 && (always || !collided)) {
                        collided = true;
                        // The phone ends in the number of progress calls so far, so each write
                        // differs from the one before and the value left in the table tells which
                        // write was the last.
                        db_->Exec("update student_Form set student_Tel = ? where student_NO = ?",
                                  {QString("1390000%1").arg(toldRows.size()), "2024001"});
                    }
                    return true;
                });
        // Equal neighbours pass: a new run reads from the start again but goes on telling the
        // furthest position until it has passed it.
        QVERIFY(std::is_sorted(toldPositions.begin(), toldPositions.end()));
        const QString student =
            "select student_Tel, student_Adr from student_Form where student_NO = '2024001'";
        if (!always) {
            // The first run tells 500 and 1000 and then collides. The second tells 1000 at its
            // five hundredth row, since that is the furthest so far, 1000 again at its thousandth,
            // and 1001 at the end.
            QCOMPARE(toldRows, (QList<qint64>{500, 1000, 1000, 1000, 1001}));
            QCOMPARE(report.outcome, Outcome::Written);
            // 1001 and not 2001: the rows read in the run that was given up are not counted.
            QCOMPARE(report.rows, 1001);
            QCOMPARE(report.added, 1000);
            QCOMPARE(report.updated, 1);
            // The second run read the other desk's phone as committed and wrote the file's values
            // over it.
            QCOMPARE(db_->Rows(student), (QList<QStringList>{{"13800000001", "马鞍山"}}));
            // The 1000 new students and the two of the seed.
            QCOMPARE(db_->Rows("select count(*) from student_Form"),
                     (QList<QStringList>{{"1002"}}));
            return;
        }
        // The first run tells 500 and 1000, and each later one tells 1000 twice. Three runs, for
        // example, would give 500 and five times 1000, six calls in all.
        QList<qint64> given = {500, 1000};
        for (int run = 1; run < data::kUnitOfWorkRuns; ++run) given << 1000 << 1000;
        QCOMPARE(toldRows, given);
        QCOMPARE(report.outcome, Outcome::Failed);
        QVERIFY2(report.failureKind == data::FailureKind::Collided, qPrintable(report.failure));
        // The other desk writes at each telling of 1000, so its last phone carries the total
        // number of calls. The address is still the seed's, which shows that no run of the import
        // left anything behind.
        QCOMPARE(db_->Rows(student),
                 (QList<QStringList>{{QString("1390000%1").arg(given.size()), "合肥"}}));
        QCOMPARE(db_->Rows("select count(*) from student_Form"), (QList<QStringList>{{"2"}}));
    }
};

QTEST_GUILESS_MAIN(TestImportChanged)
#include "test_importchanged.moc"
