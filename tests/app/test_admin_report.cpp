// quillon-admin report on the small school of tests/reports: the statistics and a class's
// score sheet as a CSV file, a workbook and a PDF file, with the figures worked out by hand.

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "exchange/readback.h"
#include "fixture/testdb.h"
#include "fixture/tool.h"
#include "reports/school.h"

namespace {

const QStringList kCaptions = {"考试期号", "班级",   "课程",   "人数",   "平均分", "最高分",
                               "最低分",   "中位数", "标准差", "及格率", "优秀率", "<60",
                               "60-69",    "70-79",  "80-89",  "≥90",    "非数字"};

}  // namespace

class TestAdminReport : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>();
        school::FillSmallSchool(*db_);
    }
    void cleanup() { db_.reset(); }

    // The window's captions first; the class number, 全部 for the grade; two decimals, rates
    // as percentages.
    void theStatisticsAsCsv() {
        QTemporaryDir home;
        const QString file = home.filePath("统计.csv");
        const fixture::ToolRun run = fixture::Admin(
            {"report", "--period", school::kPeriod, "--data-dir", db_->folder(), "--to", file},
            home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const readback::CsvFile csv = readback::ReadCsv(file);
        QVERIFY(csv.parsed);
        QCOMPARE(csv.rows.value(0), kCaptions);
        QCOMPARE(csv.rows.size(), 1 + 13);
        QVERIFY(csv.rows.contains(
            QStringList({school::kPeriod, "C1", "英语", "3", "81.67", "85.00", "80.00", "80.00",
                         "2.36", "100.00%", "33.33%", "0", "0", "0", "3", "0", "0"})));
        const QStringList grade = csv.rows.last();
        QCOMPARE(grade.mid(1, 4), (QStringList{"全部", "语文", "7", "83.57"}));
    }

    // With --class: the class's statistics on the first sheet, its score sheet on the second,
    // the figures as numbers and the keys as texts.
    void aClassAsAWorkbook() {
        QTemporaryDir home;
        const QString file = home.filePath("C1.xlsx");
        const fixture::ToolRun run =
            fixture::Admin({"report", "--period", school::kPeriod, "--class", "C1", "--data-dir",
                            db_->folder(), "--to", file},
                           home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const readback::Workbook book = readback::ReadXlsx(file);
        QVERIFY(book.opened);
        QCOMPARE(book.sheets, 2);
        QCOMPARE(book.rows.value(0), kCaptions);
        // 数学, 英语, 语文 of C1, then the same three over the chosen class alone.
        QCOMPARE(book.rows.size(), 1 + 3 + 3);
        QCOMPARE(book.rows.value(1).mid(0, 4), (QStringList{school::kPeriod, "C1", "数学", "4"}));
        const QStringList types = book.types.value(1);
        QVERIFY(types.value(0) != "" && types.value(1) != "" && types.value(2) != "");
        QCOMPARE(types.value(3), "");   // 人数, a number
        QCOMPARE(types.value(4), "");   // 平均分
        QVERIFY(types.value(9) != "");  // a rate keeps its percent sign
    }

    void aClassAsPdf() {
        QTemporaryDir home;
        const QString file = home.filePath("C1.pdf");
        const fixture::ToolRun run =
            fixture::Admin({"report", "--period", school::kPeriod, "--class", "C1", "--data-dir",
                            db_->folder(), "--to", file},
                           home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const QString info = fixture::RunTool("pdfinfo", {file}, home.path()).out;
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts")),
                 qPrintable(info));
        const QString text = fixture::RunTool("pdftotext", {"-layout", file, "-"}, home.path()).out;
        for (const QString& expected : QStringList{"成绩统计和成绩总表", "2024上", "成绩总表",
                                                   "年级名次", "1001", "160.5", "81.67", "33.33%"})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
    }

    // A file of a kind the report does not write, and a line without a period.
    void wrongRequests() {
        QTemporaryDir home;
        fixture::ToolRun run = fixture::Admin({"report", "--period", school::kPeriod, "--data-dir",
                                               db_->folder(), "--to", home.filePath("x.txt")},
                                              home.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(".xlsx、.csv 或 .pdf"));
        run = fixture::Admin(
            {"report", "--data-dir", db_->folder(), "--to", home.filePath("x.csv")}, home.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!QFile::exists(home.filePath("x.csv")));
    }

  private:
    std::unique_ptr<fixture::TempDatabase> db_;
};

QTEST_GUILESS_MAIN(TestAdminReport)
#include "test_admin_report.moc"
