// quillon-admin export: a table read back from the file it writes is the table as stored, and
// a table name that is not one of the eight is refused before any statement runs.

#include <QTemporaryDir>
#include <QTest>

#include "exchange/readback.h"
#include "fixture/testdb.h"
#include "fixture/tool.h"

class TestAdminExport : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void exportsTheTable_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xlsx") << "xlsx";
    }

    void exportsTheTable() {
        QFETCH(QString, format);
        fixture::TempDatabase db;
        db.Exec(QStringLiteral(
            "insert into score_Form values "
            "('06120110000011', '2006-1', '20060101', '0006010101', '高等数学', '092'), "
            "('06120110000112', '2006-1', '20060101', '0006010101', '英语, 口语', null), "
            "('06120110000213', '2006-2', '20060101', '2006019999', '=体育', '-5')"));
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("scores.") + format);
        const fixture::ToolRun run = fixture::Admin(
            {QStringLiteral("export"), QStringLiteral("--table"), QStringLiteral("score_Form"),
             QStringLiteral("--format"), format, QStringLiteral("--to"), file,
             QStringLiteral("--data-dir"), db.folder()},
            home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QList<QStringList> expected = {
            {"score_NO", "score_Per", "score_Cla", "score_Stu", "score_Cou", "score_Val"}};
        expected += db.Rows(QStringLiteral("select * from score_Form"));
        // A null is an empty cell in the file (the fixture spells it "<null>").
        for (QStringList& row : expected) row.replaceInStrings(QStringLiteral("<null>"), QString());
        if (format == QLatin1String("csv")) {
            // The formula guard, as the grids' exports have it.
            expected[3][4] = QStringLiteral("'=体育");
            expected[3][5] = QStringLiteral("'-5");
            QCOMPARE(readback::ReadCsv(file).rows, expected);
        } else {
            const readback::Workbook book = readback::ReadXlsx(file);
            QCOMPARE(book.sheetName, QStringLiteral("score_Form"));
            QCOMPARE(book.rows, expected);
        }
    }

    // In a workbook a spreadsheet sums the scores: each that reads as a plain number is a
    // number cell; the keys beside it stay text with their leading zeros.
    void scoresAreNumbersInAWorkbook() {
        fixture::TempDatabase db;
        db.Exec(QStringLiteral(
            "insert into score_Form values "
            "('06120110000011', '2006', '0060101', '0006010101', '100', '92'), "
            "('06120110000112', '2006-1', '20060101', '0006010101', '数学', '90.5'), "
            "('06120110000213', '2006-1', '20060101', '2006019999', '体育', '092')"));
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("scores.xlsx"));
        const fixture::ToolRun run = fixture::Admin(
            {QStringLiteral("export"), QStringLiteral("--table"), QStringLiteral("score_Form"),
             QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--to"), file,
             QStringLiteral("--data-dir"), db.folder()},
            home.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const readback::Workbook book = readback::ReadXlsx(file);
        const QString text = QStringLiteral("inlineStr");
        QCOMPARE(book.types.mid(1), (QList<QStringList>{{text, text, text, text, text, ""},
                                                        {text, text, text, text, text, ""},
                                                        {text, text, text, text, text, text}}));
        QCOMPARE(book.rows.value(2), (QStringList{"06120110000112", "2006-1", "20060101",
                                                  "0006010101", "数学", "90.5"}));
    }

    void refusesWhatIsNotOneOfTheEight_data() {
        QTest::addColumn<QStringList>("options");
        // A table outside the eight is refused (1); a format the command line does not know is
        // a wrong command line (2), told by the option parser before anything is opened.
        QTest::addColumn<int>("exitCode");
        QTest::newRow("a statement for a name")
            << QStringList{"--table", "score_Form; drop table score_Form", "--format", "csv"} << 1;
        QTest::newRow("the program's own table")
            << QStringList{"--table", "gate_Form", "--format", "csv"} << 1;
        QTest::newRow("another case")
            << QStringList{"--table", "SCORE_FORM", "--format", "csv"} << 1;
        QTest::newRow("no such format")
            << QStringList{"--table", "score_Form", "--format", "xls"} << 2;
    }

    void refusesWhatIsNotOneOfTheEight() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        fixture::TempDatabase db;
        db.Exec(
            QStringLiteral("insert into score_Form values "
                           "('06120110000011', '2006-1', '20060101', '1', '数学', '92')"));
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("out"));
        const fixture::ToolRun run =
            fixture::Admin(QStringList{QStringLiteral("export")} + options +
                               QStringList{QStringLiteral("--to"), file,
                                           QStringLiteral("--data-dir"), db.folder()},
                           home.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(db.Value(QStringLiteral("select count(*) from score_Form")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestAdminExport)
#include "test_admin_export.moc"
