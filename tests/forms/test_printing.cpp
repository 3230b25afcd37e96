// Print documents on paper: a row of several lines never breaks across pages, the captions
// stand at the top of every page the table runs on, and every page is numbered of the whole.

#include <QApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "forms/printing.h"
#include "forms/units.h"

namespace {

// Runs the pdftotext tool on a single page, counted from 1, by giving the same number as first and
// last; the final "-" sends the text to standard output. If the tool cannot start, the result is
// an empty string, so the first text check on the page fails.
QString PageText(const QString& pdf, int page) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                   QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class TestPrinting : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { forms::InstallFontSubstitutions(); }

    void rowsStayWhole() {
        constexpr int kRows = 150;
        forms::PrintTable table;
        table.title = QStringLiteral("备注表");
        table.captions = {QStringLiteral("学号"), QStringLiteral("备注")};
        table.widthsTwips = {1500, 4500};
        for (int i = 0; i < kRows; ++i) {
            // Padding to four digits keeps one row's marks from being found inside another's:
            // unpadded, "甲1" would also match in "甲10".
            const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            table.rows << QStringList{n, QStringLiteral("甲%1\n乙%1\n丙%1").arg(n)};
        }
        forms::PrintDocument document(QStringLiteral("测试文档"));
        document.addDetails({{QStringLiteral("班号"), QStringLiteral("20060101")}});
        document.addTable(table);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
        int pages = 0;
        {
            // The writer lives only in this block, so it is destroyed before pdftotext opens the
            // file. Size and resolution are set before counting, so that the count and the
            // printing work with the same page.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A5));
            writer.setResolution(300);
            pages = document.pageCount(&writer);
            QVERIFY(document.print(&writer));
        }
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        int seen = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = PageText(pdf, page);
            QVERIFY(text.contains(QStringLiteral("测试文档")));
            QVERIFY(text.contains(forms::PageNumberText(page, pages)));
            QVERIFY2(text.contains(QStringLiteral("备注")), qPrintable(text));
            for (int i = 0; i < kRows; ++i) {
                const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
                // Counts how many of the row's three lines are on this page: 0 means the row is
                // elsewhere, 3 that it is whole, 1 or 2 that it was split.
                const int parts = int(text.contains(QStringLiteral("甲") + n)) +
                                  int(text.contains(QStringLiteral("乙") + n)) +
                                  int(text.contains(QStringLiteral("丙") + n));
                QVERIFY2(parts == 0 || parts == 3,
                         qPrintable(QStringLiteral("row %1 split on page %2").arg(n).arg(page)));
                if (parts == 3) ++seen;
            }
        }
        // Catches a row that was dropped, which gives 0 on every page and so passes the check
        // above.
        QCOMPARE(seen, kRows);
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
