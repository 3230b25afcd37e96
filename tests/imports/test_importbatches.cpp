// An import of more rows than the import takes at once: the rows are checked and written in
// batches (their lookups asked for many rows at once, their inserts sent many to a statement
// on a server), and each row still meets the checks, the counts, the history and the failure
// of the whole exactly as alone. On the file and on the server.

#include <QFile>
#include <QTest>

#include "fixture/enginedb.h"
#include "fixture/guessedimport.h"
#include "fixture/testdb.h"
#include "imports/importer.h"

namespace {

using imports::Existing;
using imports::Kind;
using imports::Outcome;

// More rows than several batches and more than one statement of inserts.
constexpr int kRows = 2600;
// Rows that refer to a class the school does not have: "Ｃ3" with a full-width letter, which a
// comparison ignoring more than the case of A to Z would take for the school's C3.
constexpr int kStrangerEvery = 97;
// The row that gives again the number of row kRepeated (refused as given twice).
constexpr int kRepeated = 10;
constexpr int kRepeating = 1800;

QString Number(int i) { return QString::number(2025000000 + i); }

// The class a row names: C1 as spelled, "c2" in the other case, or the stranger.
QString ClassOf(int i) {
    if (i % kStrangerEvery == 5) return QStringLiteral("Ｃ3");
    return i % 2 ? QStringLiteral("C1") : QStringLiteral("c2");
}

bool Stranger(int i) { return i % kStrangerEvery == 5; }

// The file: kRows rows, row i (from 0) on line i + 2; three of them name students the school
// holds already (2025000000 as it stands, 2025000001 with another phone number).
QString WriteFile(const QString& folder) {
    QByteArray out = "学号,姓名,性别,出生日期,学生编号,联系电话,入学日期,家庭住址,备注信息\n";
    for (int i = 0; i < kRows; ++i) {
        const int number = i == kRepeating ? kRepeated : i;
        out += Number(number).toUtf8() + ",学生" + QByteArray::number(number) + ",男,2008-01-0" +
               QByteArray::number(1 + number % 9) + "," + ClassOf(number).toUtf8() + ",138" +
               QByteArray::number(number) + ",2024-09-01,合肥,\n";
    }
    const QString file = folder + QStringLiteral("/students.csv");
    QFile csv(file);
    if (!csv.open(QIODevice::WriteOnly) || csv.write(out) != out.size()) qFatal("cannot write");
    return file;
}

imports::Report Run(const QString& file, bool dryRun, const std::vector<quint64>* found) {
    imports::Options options;
    options.kind = Kind::Students;
    options.existing = Existing::Update;
    options.skipRefused = true;
    options.dryRun = dryRun;
    options.noteFound = dryRun;
    options.foundByDryRun = found;
    return fixture::ImportWritten(file, options);
}

}  // namespace

class TestImportBatches : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TempDatabase> db_;
    QString file_;

    qint64 Count(const QString& sql) const { return db_->Value(sql).toLongLong(); }

  private Q_SLOTS:
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>(fixture::OnServer());
        for (const char* statement :
             {"insert into class_Form values ('C1', '一班', '王老师', '')",
              "insert into class_Form values ('C2', '二班', '李老师', '')",
              "insert into class_Form values ('C3', '三班', '刘老师', '')",
              "insert into student_Form values ('2025000000', '学生0', '男', '2008-01-01', 'c2', "
              "'1380', '2024-09-01', '合肥', '')",
              "insert into student_Form values ('2025000001', '学生1', '男', '2008-01-02', 'C1', "
              "'139', '2024-09-01', '合肥', '')"})
            db_->Exec(QString::fromUtf8(statement));
        file_ = WriteFile(db_->folder());
    }
    void cleanup() { db_.reset(); }

    void everyRowIsTakenAsAlone() {
        const qint64 historyBefore = Count("select count(*) from history_Form");
        int strangers = 0;
        for (int i = 0; i < kRows; ++i) strangers += Stranger(i) && i != kRepeating;
        const int refused = strangers + 1;  // the strangers, and the number given twice
        // 2025000000 stands as the file gives it, 2025000001 gets its new phone number.
        const int added = kRows - refused - 2;

        const imports::Report dry = Run(file_, true, nullptr);
        QCOMPARE(dry.outcome, Outcome::DryRun);
        QCOMPARE(dry.rows, qint64(kRows));
        QCOMPARE(dry.added, qint64(added));
        QCOMPARE(dry.updated, qint64(1));
        QCOMPARE(dry.skipped, qint64(1));
        QCOMPARE(dry.refusedCount, qint64(refused));
        QCOMPARE(dry.found.size(), size_t(kRows));
        QCOMPARE(Count("select count(*) from student_Form"), qint64(2));

        const imports::Report report = Run(file_, false, &dry.found);
        QCOMPARE(report.outcome, Outcome::Written);
        QCOMPARE(report.added, dry.added);
        QCOMPARE(report.updated, dry.updated);
        QCOMPARE(report.skipped, dry.skipped);
        QCOMPARE(report.refusedCount, dry.refusedCount);
        // The refusals in file order, each in the words it has alone.
        QStringList expected;
        for (int i = 0; i < kRows; ++i) {
            if (i == kRepeating)
                expected << QStringLiteral("第 %1 行: 学号不能重复! (与第 %2 行重复)")
                                .arg(i + 2)
                                .arg(kRepeated + 2);
            else if (Stranger(i))
                expected << QStringLiteral("第 %1 行: 此班级编号不存在!").arg(i + 2);
        }
        QCOMPARE(imports::RefusalLines(report), expected);

        // Every row written is in the table as the file gives it, and nothing else.
        QCOMPARE(Count("select count(*) from student_Form"), qint64(added + 2));
        for (const int i : {1, 2, 3, 998, 999, 1000, 1001, 1999, 2000, kRows - 1}) {
            if (Stranger(i)) continue;
            QCOMPARE(db_->Rows("select student_Name, student_Cla, student_Tel from student_Form "
                               "where student_NO = $1",
                               {Number(i)}),
                     (QList<QStringList>{{QStringLiteral("学生%1").arg(i), ClassOf(i),
                                          QStringLiteral("138%1").arg(i)}}));
        }
        // One change in the history for every row written, in the order of the file; the
        // update is one change with both sides.
        const QList<QStringList> changes = db_->Rows(
            "select history_Key, case when history_Old is null then 'new' else "
            "'changed' end from history_Form where history_Table = 'student_Form' "
            "order by history_No");
        QList<QStringList> written;
        for (int i = 1; i < kRows; ++i)
            if (!Stranger(i) && i != kRepeating)
                written << QStringList{Number(i),
                                       i == 1 ? QStringLiteral("changed") : QStringLiteral("new")};
        QCOMPARE(changes.mid(changes.size() - written.size()), written);
        // Besides them, the import's own note.
        QCOMPARE(Count("select count(*) from history_Form"),
                 historyBefore + qint64(written.size()) + 1);
    }

    // A statement that fails after many rows were sent leaves none of them written.
    void aFailureMidwayLeavesNothing() {
        if (fixture::OnServer()) {
            db_->Exec(
                "create function refuse_one() returns trigger language plpgsql as $$ begin if "
                "new.student_NO = '2025001700' then raise exception 'refused here'; end if; "
                "return new; end $$");
            db_->Exec(
                "create trigger refuse_one before insert on student_Form for each row "
                "execute function refuse_one()");
        } else {
            db_->Exec(
                "create trigger refuse_one before insert on student_Form when "
                "new.student_NO = '2025001700' begin select raise(abort, 'refused here'); "
                "end");
        }
        const qint64 historyBefore = Count("select count(*) from history_Form");
        const imports::Report report = Run(file_, false, nullptr);
        QCOMPARE(report.outcome, Outcome::Failed);
        QVERIFY2(report.failure.contains(QStringLiteral("refused here")),
                 qPrintable(report.failure));
        QCOMPARE(Count("select count(*) from student_Form"), qint64(2));
        QCOMPARE(db_->Value("select student_Tel from student_Form where student_NO = '2025000001'"),
                 QStringLiteral("139"));
        QCOMPARE(Count("select count(*) from history_Form"), historyBefore);
    }
};

QTEST_GUILESS_MAIN(TestImportBatches)
#include "test_importbatches.moc"
