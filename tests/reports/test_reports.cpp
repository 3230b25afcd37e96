// The score reports on a small school whose figures are worked out by hand below, and on a
// random one whose figures plain SQL gives, on the engine the test runs on.

#include <QRandomGenerator>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <memory>

#include "fixture/enginedb.h"
#include "fixture/testdb.h"
#include "reports/figures.h"
#include "reports/school.h"
#include "reports/sheet.h"
#include "reports/statistics.h"

using reports::StatsRow;

namespace {

using school::FillSmallSchool;
using school::kPeriod;

// Compares exactly, case included, which lets a test prove that no row is named "c2". An empty
// class number finds the row over all classes. The pointer leads into `rows` and is valid only as
// long as they are; nullptr means no such row.
const StatsRow* Find(const std::vector<StatsRow>& rows, const QString& classNo,
                     const QString& course) {
    for (const StatsRow& row : rows)
        if (row.classNo == classNo && row.course == course) return &row;
    return nullptr;
}

// The status goes on by reference, so the caller's own text is there to print when a report gives
// no result.
reports::Reader Read(QString& status) { return reports::QueryReader(status); }

}  // namespace

// The database starts without scores here, and each test that needs some writes its own: the small
// school, a random one or a single row.
class TestReports : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }
    // QTest also calls this before each data row, which is why scoreNumber can insert key '1'
    // every time.
    void init() { db_ = std::make_unique<fixture::TempDatabase>(fixture::OnServer()); }
    void cleanup() { db_.reset(); }

    // A number is digits with at most one point and at least one digit, and nothing else. The
    // value column is not read for the rows that are no number.
    void scoreNumber_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "85" << true << 85.0;
        QTest::newRow("decimal") << "92.5" << true << 92.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("leading zeros") << "007" << true << 7.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("absent") << "缺考" << false << 0.0;
        QTest::newRow("excused") << "免修" << false << 0.0;
        QTest::newRow("blank before") << " 85" << false << 0.0;
        // QChar::isDigit takes full-width digits for digits, so a check built on it would wrongly
        // accept this text.
        QTest::newRow("full-width digits") << "８５" << false << 0.0;
        QTest::newRow("sign") << "-5" << false << 0.0;
        QTest::newRow("exponent") << "1e3" << false << 0.0;
    }
    // The rule in the program and the rule in the engine's statements agree on every text.
    void scoreNumber() {
        QFETCH(QString, stored);
        QFETCH(bool, numeric);
        QFETCH(double, value);
        const std::optional<double> number = reports::ScoreNumber(stored);
        QCOMPARE(number.has_value(), numeric);
        if (numeric) QCOMPARE(*number, value);
        db_->Exec("insert into score_Form values ('1','P','C','S','K',?)", {stored});
        // The table holds just the row inserted above, so the count is 1 when the engine's
        // condition accepts the text and 0 when it does not.
        QCOMPARE(db_->Value(QStringLiteral("select count(*) from score_Form where ") +
                            QString::fromUtf8(reports::kNumericScore)),
                 numeric ? "1" : "0");
    }

    // A rank is one more than the number of greater totals: after 100, 90, 90 the total 80 has
    // three above it and is fourth. The ranks come back in the order of the totals given, not
    // sorted.
    void competitionRanks_data() {
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<QList<int>>("ranks");
        QTest::newRow("none") << QList<double>{} << QList<int>{};
        QTest::newRow("a tie skips the next")
            << QList<double>{100, 90, 90, 80} << QList<int>{1, 2, 2, 4};
        QTest::newRow("unordered") << QList<double>{80, 90, 100, 90} << QList<int>{4, 2, 1, 2};
        QTest::newRow("all equal") << QList<double>{5, 5, 5} << QList<int>{1, 1, 1};
        // The same three scores added in two orders differ in the last bit.
        QTest::newRow("sums in another order")
            << QList<double>{(80.1 + 90.2) + 70.3, (70.3 + 90.2) + 80.1, 240.7}
            << QList<int>{2, 2, 1};
    }
    // Totals that differ only by rounding must tie: the two sums of 240.6 share rank 2 behind
    // 240.7, whatever order their scores were added in.
    void competitionRanks() {
        QFETCH(QList<double>, totals);
        QFETCH(QList<int>, ranks);
        const std::vector<int> got =
            reports::CompetitionRanks(std::vector<double>(totals.begin(), totals.end()));
        QCOMPARE(QList<int>(got.begin(), got.end()), ranks);
    }

    // The bands start at the pass mark and rise by tens: 70 gives 70-79, 80-89, 90-99 and ≥100.
    // The excellent mark does not move them, as the top band starts at 100 here although that mark
    // is 90.
    void bandCaptions() {
        const auto defaults = reports::BandCaptions({});
        QCOMPARE(QStringList(defaults.begin(), defaults.end()),
                 QStringList({"<60", "60-69", "70-79", "80-89", "≥90"}));
        const auto moved = reports::BandCaptions({70, 90});
        QCOMPARE(QStringList(moved.begin(), moved.end()),
                 QStringList({"<70", "70-79", "80-89", "90-99", "≥100"}));
    }

    // The stored group is removed first so that the defaults, 60 and 85, are read, and again at
    // the end so that these marks do not stay behind.
    void marksAreRemembered() {
        QSettings().remove("ScoreStatistics");
        QCOMPARE(reports::StoredMarks().pass, 60);
        QCOMPARE(reports::StoredMarks().excellent, 85);
        reports::StoreMarks({65, 90});
        QCOMPARE(reports::StoredMarks().pass, 65);
        QCOMPARE(reports::StoredMarks().excellent, 90);
        QSettings().remove("ScoreStatistics");
    }

    // The figures of the small school, worked out by hand.
    void statisticsOfThePeriod() {
        FillSmallSchool(*db_);
        QString status;
        // An empty class and course ask for all of them; the empty marks stand for the defaults.
        const auto rows = reports::ScoreStatistics({kPeriod, {}, {}}, {}, Read(status));
        QVERIFY2(rows, qPrintable(status));

        // C1 语文: 60 70 85 90 and 缺考. Mean 305/4; median (70+85)/2; deviations -16.25,
        // -6.25, 8.75, 13.75, whose squares sum to 568.75.
        const StatsRow* chinese = Find(*rows, "C1", "语文");
        QVERIFY(chinese);
        // Both marks include their own value: 60 passes, so the rate is 100%, and 85 and 90 are
        // excellent, 2 of 4. The five bands follow, then the count of texts that are no number,
        // here 缺考.
        QCOMPARE(reports::StatsCells(kPeriod, *chinese),
                 QStringList({kPeriod, "C1", "语文", "4", "76.25", "90.00", "60.00", "77.50",
                              QString::number(std::sqrt(568.75 / 4), 'f', 2), "100.00%", "50.00%",
                              "0", "1", "1", "1", "1", "1"}));
        // Pins the figure itself, since the expression above would follow a slip in its own sum.
        // The squares are divided by the 4 scores, not by 3, which would give 13.77.
        QCOMPARE(QString::number(std::sqrt(568.75 / 4), 'f', 2), "11.92");

        // C1 英语: 80 80 85, an odd count. Mean 245/3; deviations 10/3, -5/3, -5/3, squares
        // summing to 150/9.
        const StatsRow* english = Find(*rows, "C1", "英语");
        QVERIFY(english);
        // The deviation is the root of 150/9 divided by 3, so 2.36. One score of three reaches 85,
        // hence 33.33%.
        QCOMPARE(reports::StatsCells(kPeriod, *english),
                 QStringList({kPeriod, "C1", "英语", "3", "81.67", "85.00", "80.00", "80.00",
                              "2.36", "100.00%", "33.33%", "0", "0", "0", "3", "0", "0"}));

        // C2 英语 holds the score stored under "c2": one class, as the tables compare.
        const StatsRow* english2 = Find(*rows, "C2", "英语");
        QVERIFY(english2);
        // The two scores are 2001's 90 and the 70 of 2002 stored under "c2".
        QCOMPARE(english2->figures.count, 2);
        QVERIFY(!Find(*rows, "c2", "英语"));
        // A course no longer on the class's list still has its scores counted here.
        QVERIFY(Find(*rows, "C2", "物理"));

        // The whole grade's 语文: 60 70 80 85 90 100 100, of sum 585 and squares 50225;
        // the median the fourth.
        const StatsRow* grade = Find(*rows, "", "语文");
        // This row takes in C3's 100 as well, although C3 is of another grade on the score sheet:
        // the statistics do not divide classes by their courses.
        QVERIFY(grade);
        // The deviation comes from the sum of squares less the squared sum over 7. The 585.0 keeps
        // that division in floating point; whole numbers would drop the remainder.
        QCOMPARE(reports::StatsCells(kPeriod, *grade).mid(1, 8),
                 QStringList({"全部", "语文", "7", "83.57", "100.00", "60.00", "85.00",
                              QString::number(std::sqrt((50225 - 585.0 * 585 / 7) / 7), 'f', 2)}));
        QCOMPARE(grade->figures.nonNumeric, 1);
        // The classes' rows first, in order, then the grade's.
        QCOMPARE(rows->front().classNo, "C1");
        QCOMPARE(rows->back().classNo, "");
        // Three courses of C1, four of C2 with 物理, two of C3, then four rows over all classes.
        QCOMPARE(rows->size(), 3 + 4 + 2 + 4);
    }

    // The marks move the rates and the bands.
    void statisticsUnderOtherMarks() {
        FillSmallSchool(*db_);
        QString status;
        // The class is asked for in lower case and must still find C1.
        const auto rows = reports::ScoreStatistics({kPeriod, "c1", "语文"}, {70, 90}, Read(status));
        QVERIFY2(rows, qPrintable(status));
        QCOMPARE(rows->size(), 2);
        QCOMPARE(
            reports::StatsCaptions({70, 90}).mid(9),
            QStringList({"及格率", "优秀率", "<70", "70-79", "80-89", "90-99", "≥100", "非数字"}));
        // Of 60, 70, 85 and 90, three reach 70 and one reaches 90. Both rows have the same
        // figures: when one class is asked for, the row without a class counts that class's scores
        // only.
        for (const StatsRow& row : *rows)
            QCOMPARE(reports::StatsCells(kPeriod, row).mid(9),
                     QStringList({"75.00%", "25.00%", "1", "1", "1", "1", "0", "1"}));
        QCOMPARE(rows->at(0).classNo, "C1");
        QCOMPARE(rows->at(1).classNo, "");
    }

    void statisticsOfAnEmptyPeriod() {
        FillSmallSchool(*db_);
        QString status;
        // A period without scores is a result with no rows, not even one over all classes; a
        // missing result would mean that the query failed.
        const auto rows = reports::ScoreStatistics({"1999上", {}, {}}, {}, Read(status));
        QVERIFY2(rows, qPrintable(status));
        QVERIFY(rows->empty());
    }

    // The sheet of C1, worked out by hand (see FillSmallSchool).
    void sheetOfAClass() {
        FillSmallSchool(*db_);
        QString status;
        const auto sheet = reports::ScoreSheet({kPeriod, "C1"}, Read(status));
        QVERIFY2(sheet, qPrintable(status));
        QCOMPARE(sheet->courses, QStringList({"语文", "数学", "英语"}));
        QCOMPARE(reports::SheetCaptions(*sheet),
                 QStringList({"学号", "姓名", "语文", "数学", "英语", "总分", "平均分", "缺科数",
                              "班级名次", "年级名次"}));
        // Sorted before comparing, because only the members of the grade matter here, not their
        // order. C2 belongs to it though it lists the same courses in another order.
        QStringList grade = sheet->gradeClasses;
        grade.sort();
        QCOMPARE(grade, QStringList({"C1", "C2"}));
        // Four of C1 and two of C2: 1005 has no total and is not counted.
        QCOMPARE(sheet->gradeStudents, 6);
        QList<QStringList> cells;
        for (const reports::SheetRow& row : sheet->rows) cells << reports::SheetCells(row);
        // After the marks come total, average, courses missed and the two ranks. The grade's
        // totals are 270, 270, 250, 240, 240 and 160.5, so 240 is fourth and 160.5 sixth. For 1005
        // 缺考 counts as missed along with the two absent scores, which makes 3.
        QCOMPARE(cells, QList<QStringList>({
                            {"1001", "张一", "90", "95", "85", "270", "90", "0", "1", "1"},
                            {"1002", "李二", "85", "75.5", "", "160.5", "80.25", "1", "4", "6"},
                            {"1003", "王三", "70", "90", "80", "240", "80", "0", "2", "4"},
                            {"1004", "赵四", "60", "100", "80", "240", "80", "0", "2", "4"},
                            {"1005", "孙五", "缺考", "", "", "", "", "3", "", ""},
                        }));
    }

    // C2's 物理 is no course of its list and counts for nothing; the score stored under "c2"
    // is C2's.
    void sheetOfTheOtherClass() {
        FillSmallSchool(*db_);
        QString status;
        const auto sheet = reports::ScoreSheet({kPeriod, "C2"}, Read(status));
        QVERIFY2(sheet, qPrintable(status));
        QCOMPARE(sheet->courses, QStringList({"英语", "语文", "数学"}));
        QList<QStringList> cells;
        for (const reports::SheetRow& row : sheet->rows) cells << reports::SheetCells(row);
        // With 物理 added, 2001 would total 349 instead of 250; without the score under "c2", 2002
        // would miss 英语 and total 200.
        QCOMPARE(cells, QList<QStringList>({
                            {"2001", "周六", "90", "80", "80", "250", "83.33", "0", "2", "3"},
                            {"2002", "吴七", "70", "100", "100", "270", "90", "0", "1", "1"},
                        }));
        const auto other = reports::ScoreSheet({kPeriod, "C3"}, Read(status));
        QVERIFY2(other, qPrintable(status));
        QCOMPARE(other->gradeClasses, QStringList({"C3"}));
        // 3001 is alone in a grade of one class, so 200 ranks first in both.
        QCOMPARE(reports::SheetCells(other->rows.at(0)).mid(4),
                 QStringList({"200", "100", "0", "1", "1"}));
    }

    // A random school with the non-numbers an office stores: every figure as plain SQL
    // gives it over the same rows.
    void statisticsAgreeWithPlainSql() {
        // A fixed seed makes the same school on each run, so a failure can be repeated.
        QRandomGenerator random(26);
        const QStringList courses = {"语文", "数学", "英语"};
        int key = 0;
        for (int c = 0; c < 4; ++c) {
            for (int s = 0; s < 15; ++s) {
                for (const QString& course : courses) {
                    // Of 100 draws, 0 to 4 give 缺考, 5 to 7 an empty text, 8 to 29 a half mark from
                    // 40.5 to 100.5 and the rest a whole mark from 30 to 100. Halves are exact in
                    // binary, which lets the maximum, minimum and median be compared without a
                    // tolerance.
                    const int draw = random.bounded(100);
                    const QString value = draw < 5    ? QStringLiteral("缺考")
                                          : draw < 8  ? QString()
                                          : draw < 30 ? QString::number(random.bounded(40, 101)) +
                                                            QStringLiteral(".5")
                                                      : QString::number(random.bounded(30, 101));
                    db_->Exec("insert into score_Form values (?,?,?,?,?,?)",
                              {QString::number(key++), kPeriod, QStringLiteral("K%1").arg(c),
                               QStringLiteral("S%1-%2").arg(c).arg(s), course, value});
                }
            }
        }
        QString status;
        const auto rows = reports::ScoreStatistics({kPeriod, {}, {}}, {}, Read(status));
        QVERIFY2(rows, qPrintable(status));
        // Four classes by three courses, and one row over all classes for each course.
        QCOMPARE(rows->size(), 4 * 3 + 3);

        const QString numeric = QString::fromUtf8(reports::kNumericScore);
        // Used only in statements that also carry the numeric condition, since a text such as 缺考
        // has no number to be cast to.
        const QString value = "cast(score_Val as double precision)";
        for (const StatsRow& row : *rows) {
            const bool whole = row.classNo.isEmpty();
            const QString where = "score_Per=? and score_Cou=?" +
                                  (whole ? QString() : QStringLiteral(" and score_Cla=?"));
            // The values follow the order of the question marks: period, course, then the class if
            // there is one.
            QStringList values{kPeriod, row.course};
            if (!whole) values << row.classNo;
            // The marks 60 and 85 and the band edges 60 and 90 are written out, matching the
            // defaults the report was asked with; only the lowest and highest bands are checked.
            const QStringList plain =
                db_->Rows(QStringLiteral("select count(*), avg(%1), max(%1), min(%1), "
                                         "avg(%1 * %1), sum(case when %1 >= 60 then 1 else 0 end), "
                                         "sum(case when %1 >= 85 then 1 else 0 end), "
                                         "sum(case when %1 < 60 then 1 else 0 end), "
                                         "sum(case when %1 >= 90 then 1 else 0 end) "
                                         "from score_Form where %2 and %3")
                              .arg(value, where, numeric),
                          values)
                    .at(0);
            // The same rows under the opposite condition, so this count and the one above divide
            // the group between them.
            const QString others = db_->Value(
                "select count(*) from score_Form where " + where + " and not (" + numeric + ")",
                values);
            const QString label = row.classNo + u' ' + row.course;
            const reports::Figures& f = row.figures;
            QCOMPARE(QString::number(f.count), plain[0]);
            QCOMPARE(QString::number(f.nonNumeric), others);
            // Compared at two decimals, as the engine and the program may add the scores in
            // different orders and differ in the last bits.
            QCOMPARE(reports::FigureText(f.mean), QString::number(plain[1].toDouble(), 'f', 2));
            QCOMPARE(*f.maximum, plain[2].toDouble());
            QCOMPARE(*f.minimum, plain[3].toDouble());
            const double mean = plain[1].toDouble();
            // The engine's side is the mean of the squares less the square of the mean, a
            // subtraction that loses some bits, hence the small tolerance.
            QVERIFY2(std::abs(*f.deviation - std::sqrt(plain[4].toDouble() - mean * mean)) < 1e-9,
                     qPrintable(label));
            QCOMPARE(QString::number(f.passed), plain[5]);
            QCOMPARE(QString::number(f.excellent), plain[6]);
            QCOMPARE(QString::number(f.bands[0]), plain[7]);
            QCOMPARE(QString::number(f.bands[4]), plain[8]);

            // The median: the middle one or two of the values in order.
            const qint64 n = f.count;
            // For an odd count such as 15 this takes 1 row after skipping 7, the eighth; for 14 it
            // takes 2 after skipping 6, the seventh and eighth.
            const QList<QStringList> middle =
                db_->Rows(QStringLiteral("select %1 from score_Form where %2 and %3 order by %1 "
                                         "limit %4 offset %5")
                              .arg(value, where, numeric)
                              .arg(2 - n % 2)
                              .arg((n - 1) / 2),
                          values);
            double median = 0;
            // Divides by the number of rows returned, so one row counts whole and two count half
            // each.
            for (const QStringList& m : middle) median += m[0].toDouble() / middle.size();
            QCOMPARE(*f.median, median);
        }
    }

  private:
    // Empty outside a running test, since cleanup() resets it.
    std::unique_ptr<fixture::TempDatabase> db_;
};

// No GUI application is created, so these tests stay with figures and texts and cannot open a
// window.
QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
