// A long export from a grid: the progress dialog shows, its cancel button stops the export
// and leaves no file and no message; left alone, the export completes and says so.

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "exchange/readback.h"
#include "forms/dialogs.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/messagebox.h"
#include "forms/printing.h"

// Lets the test table carry GridFile values: QTest stores each cell by its metatype, and QFETCH
// reads it back under the same type.
Q_DECLARE_METATYPE(forms::GridFile)

class TestGridExport : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void longExport_data() {
        QTest::addColumn<forms::GridFile>("kind");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("csv, cancelled") << forms::GridFile::Csv << true;
        QTest::newRow("xlsx, cancelled") << forms::GridFile::Excel << true;
        QTest::newRow("csv, completed") << forms::GridFile::Csv << false;
    }

    void longExport() {
        QFETCH(forms::GridFile, kind);
        QFETCH(bool, cancel);
        // Lies above the 20000 rows that printing accepts, so the completed case also shows that
        // this limit does not apply to an export.
        constexpr int kRows = 30000;
        QWidget window;
        window.setWindowTitle(QStringLiteral("成绩"));
        auto* grid = new forms::FlexGrid(&window);
        grid->setCols(2);
        // Row 0 holds the headings and addRow() appends below it, so the filled grid has 30001
        // rows.
        grid->setRows(1);
        grid->setTextMatrix(0, 0, QStringLiteral("学号"));
        grid->setTextMatrix(0, 1, QStringLiteral("分数"));
        grid->beginFill();
        // The numbers are padded with zeros to ten digits: i = 42 gives 0000000042.
        for (int i = 0; i < kRows; ++i)
            grid->addRow(
                {QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("90")});
        grid->endFill();
        window.show();

        QTemporaryDir dir;
        // The path has no extension. The export adds one by kind, which is why the expected name
        // is built separately below.
        const QString file = dir.filePath(QStringLiteral("long"));
        forms::DialogAnswers answers;
        // The answers have to be registered before ExportGrid(), because the test gets no control
        // back until the export has ended or been cancelled.
        answers.save(file);
        forms::MessageRecorder recorder;
        // The progress shows before the first row is written; the operator may cancel there.
        bool seen = false;
        // Runs while ExportGrid() is still working, so the captured locals are alive. The click
        // goes to the first push button found in the dialog.
        answers.answer(QStringLiteral("exportProgress"), [&](QDialog& dialog) {
            seen = dialog.isVisible();
            if (cancel) QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
        });
        forms::ExportGrid(grid, kind);

        QVERIFY(seen);
        // An answer left over would mean that the save dialog or the progress dialog was never
        // asked for.
        QVERIFY(answers.unused().isEmpty());
        const QString written = file + (kind == forms::GridFile::Excel ? QStringLiteral(".xlsx")
                                                                       : QStringLiteral(".csv"));
        if (cancel) {
            QVERIFY(recorder.entries().isEmpty());
            QVERIFY(readback::FolderEntries(dir.path()).isEmpty());
        } else {
            QCOMPARE(recorder.entries().size(), qsizetype(1));
            // The message counts data rows only, 30000, while the file read back below has 30001
            // with the headings.
            QCOMPARE(recorder.entries().first().text, QStringLiteral("已导出 %1 行到 %2")
                                                          .arg(kRows)
                                                          .arg(QDir::toNativeSeparators(written)));
            QCOMPARE(readback::ReadCsv(written).rows.size(), qsizetype(kRows + 1));
        }
    }

    // The two cases sit on either side of the limit: 20000 rows still print, one more is refused.
    void printRefusesAPileOfPaper_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("20000 rows") << 20000 << true;
        QTest::newRow("20001 rows") << 20001 << false;
    }

    void printRefusesAPileOfPaper() {
        QFETCH(int, rows);
        QFETCH(bool, previewed);
        forms::FlexGrid grid;
        grid.setCols(1);
        grid.setRows(1);
        grid.setTextMatrix(0, 0, QStringLiteral("学号"));
        grid.beginFill();
        for (int i = 0; i < rows; ++i) grid.addRow({QString::number(i)});
        grid.endFill();
        forms::MessageRecorder recorder;
        forms::PreviewRecorder previews;
        // The heading row does not count towards the limit: with 20000 data rows the grid has
        // 20001 and is still previewed.
        forms::PrintGrid(&grid);
        QCOMPARE(previews.documents().size(), std::size_t(previewed ? 1 : 0));
        if (previewed) {
            QVERIFY(recorder.entries().isEmpty());
            QCOMPARE(previews.documents().front().tables().front().rows.size(), qsizetype(rows));
        } else {
            // Comparing the whole list also proves that the refusal is reported once. The text
            // names 20001, the row count of the refused case.
            QCOMPARE(
                recorder.entries(),
                (QList<forms::MessageRecorder::Entry>{
                    {QStringLiteral("表格有 20001 行，超过了打印的上限 20000 行。请先缩小查询范围，"
                                    "或者导出为 Excel 文件。"),
                     QStringLiteral("提示"), forms::MsgIcon::None}}));
        }
    }
};

QTEST_MAIN(TestGridExport)
#include "test_gridexport.moc"
