// The pages of report and register cards of the school in fixture/cardschool.h, written to
// a PDF file and read back with pdftotext and pdffonts.

#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fixture/cardschool.h"
#include "fixture/enginedb.h"
#include "fixture/pdftext.h"
#include "fixture/testdb.h"
#include "paper/cardpages.h"
#include "reports/cards.h"

using fixture::Squeezed;

namespace {

reports::Term CardTerm() {
    return reports::TermOf(QDate::fromString(fixture::kCardTermDay, Qt::ISODate));
}

bool WritePdf(const paper::CardPages& pages, const QString& file) {
    QPdfWriter writer(file);
    paper::SetUpPage(writer);
    writer.setResolution(300);
    return pages.print(&writer);
}

}  // namespace

class TestCardPages : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>(fixture::OnServer());
        fixture::FillCardSchool(*db_);
        QVERIFY(dir_.isValid());
    }
    void cleanup() { db_.reset(); }

    // A class's report cards: one page each, in number order, the school on every head,
    // the pages numbered per card and through the document.
    void reportCardsOfAClass() {
        QString status;
        const auto cards = reports::ReportCards({fixture::kCardPeriod, "C1", {}, CardTerm()},
                                                reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        std::vector<reports::PrintedCard> printed;
        for (const reports::ReportCard& card : *cards)
            printed.push_back(reports::PrintReportCard(card, {"第一中学", "班主任评语"}));
        const QString file = dir_.filePath("report.pdf");
        QVERIFY(WritePdf(paper::CardPages(printed), file));
        const QStringList pages = fixture::PdfPages(file);
        QCOMPARE(pages.size(), 5);
        const QStringList numbers = {"1001", "1002", "1003", "1004", "1005"};
        for (int p = 0; p < 5; ++p) {
            const QString page = Squeezed(pages[p]);
            QVERIFY2(page.contains("第一中学"), qPrintable(page));
            QVERIFY2(page.contains("成绩单"), qPrintable(page));
            QVERIFY2(!page.contains("续"), qPrintable(page));
            QVERIFY2(page.contains("学号：" + numbers[p]), qPrintable(page));
            QVERIFY2(page.contains("第 1 页 / 共 1 页"), qPrintable(page));
            QVERIFY2(page.contains(QString("总第 %1 页 / 共 5 页").arg(p + 1)), qPrintable(page));
            QVERIFY2(page.contains("班主任评语："), qPrintable(page));
            QVERIFY2(page.contains("签名"), qPrintable(page));
        }
        const QString first = Squeezed(pages[0]);
        for (const char* text :
             {"姓名：张一", "班级：C1 一班", "考试期号：2024上", "语文 90", "数学 95", "英语 85",
              "总分：270", "平均分：90.00", "班级名次：1 / 4", "年级名次：1 / 5",
              "2024-09-01 三好学生", "2024-10-08 警告", "2025-01-15 优秀干部"})
            QVERIFY2(first.contains(QString::fromUtf8(text)), text);
        // Before the term: not on the card.
        QVERIFY(!first.contains("记过"));
        const QString tied = Squeezed(pages[3]);
        QVERIFY2(tied.contains("班级名次：2 / 4") && tied.contains("年级名次：3 / 5"),
                 qPrintable(tied));
        QVERIFY2(Squeezed(pages[1]).contains("本学期奖惩：无"), qPrintable(pages[1]));
    }

    // Without a school's name the head has no line for it.
    void noSchoolLine() {
        QString status;
        const auto cards = reports::ReportCards({fixture::kCardPeriod, "C1", "1002", CardTerm()},
                                                reports::QueryReader(status));
        QVERIFY2(cards && cards->size() == 1, qPrintable(status));
        const QString file = dir_.filePath("one.pdf");
        QVERIFY(WritePdf(paper::CardPages({reports::PrintReportCard(cards->front(), {{}, "评语"})}),
                         file));
        const QStringList pages = fixture::PdfPages(file);
        QCOMPARE(pages.size(), 1);
        QVERIFY(!pages[0].contains("第一中学"));
        // The first line of the page is the title.
        QCOMPARE(pages[0].trimmed().section('\n', 0, 0).trimmed(), "成绩单");
    }

    // A register card too long for a page runs on with its head and the table's captions
    // again and "续" on them; no row is cut or lost, and each card counts its own pages.
    void longRegisterCardContinues() {
        QString status;
        const auto cards = reports::RegisterCards({"C1", {}}, reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        std::vector<reports::PrintedCard> printed;
        for (const reports::RegisterCard& card : *cards)
            printed.push_back(reports::PrintRegisterCard(card, {"第一中学", {}}));
        const paper::CardPages cardPages(printed);
        const QString file = dir_.filePath("register.pdf");
        QVERIFY(WritePdf(cardPages, file));
        QPdfWriter probe(dir_.filePath("probe.pdf"));
        paper::SetUpPage(probe);
        probe.setResolution(300);
        QCOMPARE(cardPages.pageCounts(&probe), std::vector<int>({2, 1, 1, 1, 1}));
        const QStringList pages = fixture::PdfPages(file);
        QCOMPARE(pages.size(), 6);
        const QString first = Squeezed(pages[0]);
        const QString second = Squeezed(pages[1]);
        QVERIFY2(first.contains("学籍卡") && !first.contains("续"), qPrintable(first));
        for (const char* text :
             {"家庭住址：北京市海淀区学院路 1 号", "备注：转学而来", "出生日期：2008-05-06",
              "入学日期：2023-09-01", "联系电话：13800000001", "第 1 页 / 共 2 页",
              "总第 1 页 / 共 6 页", "2013上 C1 化学 73"})
            QVERIFY2(first.contains(QString::fromUtf8(text)), text);
        for (const char* text : {"第一中学", "学籍卡（续）", "学号：1001", "姓名：张一",
                                 "历次成绩（续）", "考试期号 班级 课程 成绩", "2024上 C1 语文 90",
                                 "2025-01-15 优秀干部", "第 2 页 / 共 2 页", "总第 2 页 / 共 6 页"})
            QVERIFY2(second.contains(QString::fromUtf8(text)), text);
        QVERIFY2(Squeezed(pages[2]).contains("学号：1002") &&
                     Squeezed(pages[2]).contains("第 1 页 / 共 1 页") &&
                     Squeezed(pages[2]).contains("总第 3 页 / 共 6 页"),
                 qPrintable(pages[2]));
        // Every one of the 59 marks stands whole on one line of one page.
        const QRegularExpression row(R"(^\s*20\d\d[上下]\s+C1\s+\S+\s+\d+(\.\d+)?\s*$)",
                                     QRegularExpression::MultilineOption);
        int rows = 0;
        for (const QString& page : pages.mid(0, 2)) rows += int(page.count(row));
        QCOMPARE(rows, 59);
    }

    // The Song face is in the file, not left to the reader's machine.
    void songFaceEmbedded() {
        QString status;
        const auto cards = reports::RegisterCards({{}, "1001"}, reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        const QString file = dir_.filePath("fonts.pdf");
        QVERIFY(WritePdf(paper::CardPages({reports::PrintRegisterCard(cards->front(), {})}), file));
        const QStringList fonts = fixture::PdfFonts(file);
        QVERIFY(!fonts.isEmpty());
        for (const QString& font : fonts) {
            QVERIFY2(font.endsWith(" yes"), qPrintable(font));
            QVERIFY2(font.contains("UMing") || font.contains("NotoSerifCJK"), qPrintable(font));
        }
    }

    // A painting told to stop after the first card stops there.
    void progressStops() {
        QString status;
        const auto cards = reports::RegisterCards({"C1", {}}, reports::QueryReader(status));
        QVERIFY2(cards, qPrintable(status));
        std::vector<reports::PrintedCard> printed;
        for (const reports::RegisterCard& card : *cards)
            printed.push_back(reports::PrintRegisterCard(card, {}));
        QPdfWriter writer(dir_.filePath("stopped.pdf"));
        paper::SetUpPage(writer);
        QList<int> heard;
        QVERIFY(!paper::CardPages(printed).print(&writer, [&](int painted) {
            heard << painted;
            return painted < 2;
        }));
        QCOMPARE(heard, QList<int>({1, 2}));
    }

  private:
    std::unique_ptr<fixture::TempDatabase> db_;
    QTemporaryDir dir_;
};

QTEST_MAIN(TestCardPages)
#include "test_cardpages.moc"
