// The CSV and Excel writers: what they write reads back as the texts given, the formula
// guard takes exactly its first characters, and a write that does not complete leaves no
// file.

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "exchange/csvwriter.h"
#include "exchange/excelwriter.h"
#include "exchange/readback.h"
#include "exchange/table.h"
#include "exchange/xlsxreader.h"

namespace {

const QStringList kCaptions = {"学号", "姓名", "备注", "分数"};

// Texts a school's records hold that a careless writer breaks.
const QList<QStringList> kRows = {
    {"0012345", "张三", "普通", "92"},
    {"0000001", "李四, 王五", "说 \"好\"", "07"},
    {"2006010101", " 前后空格 ", "第一行\n第二行", ""},
    {"20060101", "", "一行\r\n二行", "100"},
    {"1988-03-05", "单引号'", "逗号,引号\"换行\n", "3.50"},
};

enum class Kind { Csv, Xlsx };

// Gives both writers one signature, so that nothingLeftBehind and progressInSteps can run the same
// checks on either. The sheet name is passed to the workbook writer alone.
exchange::Outcome Write(Kind kind, const QString& file, exchange::TableSource& source,
                        const exchange::Progress& progress, QString& error) {
    return kind == Kind::Csv
               ? exchange::WriteCsv(file, source, progress, error)
               : exchange::WriteXlsx(file, QStringLiteral("成绩"), source, progress, error);
}

QList<QStringList> ManyRows(int count) {
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << QStringList{QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')),
                            QStringLiteral("学生%1").arg(i), QString(), QStringLiteral("88")};
    return rows;
}

// A table whose second column holds scores.
class ScoreSource : public exchange::ListSource {
  public:
    using ListSource::ListSource;
    // One flag per column, in column order. The key column stays false, so a key such as
    // 2006010101 must be written as text although it would pass as a whole number.
    std::vector<bool> NumberColumns() const override { return {false, true}; }
};

// The rows after the caption row, as the import reads the workbook.
QList<QStringList> ImportedRows(const QString& file) {
    exchange::XlsxReader reader;
    QString error;
    // The helper returns a list, so it cannot use QVERIFY, which leaves a function with a plain
    // return. qFatal ends the whole test program instead of letting an unread file pass for an
    // empty one.
    if (!reader.Open(file, error)) qFatal("%s", qPrintable(error));
    QList<QStringList> rows;
    exchange::ReadRow row;
    while (reader.Next(row)) rows << row.cells;
    return rows.mid(1);
}

}  // namespace

// Lets addColumn and QFETCH carry a Kind inside a QVariant. The macro specialises a Qt template,
// so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Kind)

class TestWriters : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void csvReadsBack() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.csv"));
        exchange::ListSource source(kCaptions, kRows);
        QString error;
        QCOMPARE(exchange::WriteCsv(file, source, {}, error), exchange::Outcome::Written);
        const readback::CsvFile csv = readback::ReadCsv(file);
        QVERIFY(csv.byteOrderMark);
        QVERIFY(csv.crlfRecords);
        QVERIFY(csv.parsed);
        // The comparison is exact, so 0012345 keeps its zeros, the blanks around 前后空格 stay, and LF
        // and CR LF inside a cell come back as two different line breaks.
        QCOMPARE(csv.rows, QList<QStringList>{kCaptions} + kRows);
    }

    void xlsxReadsBack() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.xlsx"));
        exchange::ListSource source(kCaptions, kRows);
        QString error;
        QCOMPARE(exchange::WriteXlsx(file, QStringLiteral("个人信息->查  询"), source, {}, error),
                 exchange::Outcome::Written);
        const readback::Workbook book = readback::ReadXlsx(file);
        QVERIFY(book.opened);
        QCOMPARE(book.sheets, 1);
        QCOMPARE(book.sheetName, QStringLiteral("个人信息->查  询"));
        QCOMPARE(book.rows, QList<QStringList>{kCaptions} + kRows);
        // Every cell a text: nothing for a spreadsheet program to take as a number or date.
        for (const QString& type : book.cellTypes)
            QVERIFY2(type == QLatin1String("inlineStr") || type == QLatin1String("s"),
                     qPrintable(type));
        QCOMPARE(book.frozenRows, 1);
        for (int r = 0; r < book.bold.size(); ++r) {
            for (int c = 0; c < book.bold[r].size(); ++c) {
                if (!book.rows[r][c].isEmpty()) QCOMPARE(book.bold[r][c], r == 0);
            }
        }
    }

    // The widths given in twips become Excel's widths in characters; a width of 0 is left.
    void xlsxTakesWidths() {
        class Widths : public exchange::ListSource {
          public:
            Widths() : ListSource({"a", "b", "c"}, {{"1", "2", "3"}}) {}
            // One width per column. The ranges expected below fit 105 twips to a character: 1050 /
            // 105 = 10 and 2100 / 105 = 20.
            std::vector<int> WidthsTwips() const override { return {1050, 0, 2100}; }
        } source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("w.xlsx"));
        QString error;
        QCOMPARE(exchange::WriteXlsx(file, QStringLiteral("w"), source, {}, error),
                 exchange::Outcome::Written);
        const readback::Workbook book = readback::ReadXlsx(file);
        // Has to hold before the widths are indexed; QCOMPARE leaves the test on a mismatch, so
        // the lines below do not reach past the end.
        QCOMPARE(book.widths.size(), 3);
        // Excel adds the padding of its own to the width asked for.
        QVERIFY(book.widths[0] >= 10 && book.widths[0] < 11);
        QCOMPARE(book.widths[1], 0.0);
        QVERIFY(book.widths[2] >= 20 && book.widths[2] < 21);
    }

    void formulaGuard_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("guarded");
        QTest::newRow("=") << "=1+1" << true;
        QTest::newRow("+") << "+8613800000000" << true;
        QTest::newRow("-") << "-5" << true;
        QTest::newRow("@") << "@SUM(A1:A9)" << true;
        QTest::newRow("tab") << "\t=cmd" << true;
        QTest::newRow("carriage return") << "\r=cmd" << true;
        QTest::newRow("= alone") << "=" << true;
        QTest::newRow("letter first") << "a=1" << false;
        QTest::newRow("digit first") << "0123" << false;
        // Tab and carriage return set off the guard, but a blank or a line feed does not, even
        // with = right behind it: what counts is the character the text begins with.
        QTest::newRow("blank first") << " =1" << false;
        QTest::newRow("line feed first") << "\n=1" << false;
        // A text that shows the guard already gets one more, which the import takes away.
        QTest::newRow("apostrophe before =") << "'=1" << true;
        // Apostrophes are looked past to the first other character: ''+1 is written as '''+1,
        // while 'a and a lone apostrophe stay as they are.
        QTest::newRow("apostrophes before +") << "''+1" << true;
        QTest::newRow("apostrophe before a letter") << "'a" << false;
        QTest::newRow("apostrophe alone") << "'" << false;
        QTest::newRow("full-width equals") << "＝1" << false;
        QTest::newRow("Chinese") << "张三" << false;
        QTest::newRow("empty") << "" << false;
    }

    // What a spreadsheet program reads from the file: the text, with an apostrophe before it
    // exactly when it begins with one of the formula characters, after any apostrophes.
    void formulaGuard() {
        QFETCH(QString, text);
        QFETCH(bool, guarded);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("guard.csv"));
        // The text is both the caption and the first data cell, so the guard is checked on both.
        // With the empty text those two records hold one empty field each; the closing x and the
        // count of three show that neither is dropped.
        exchange::ListSource source({text}, {{text}, {QStringLiteral("x")}});
        QString error;
        QCOMPARE(exchange::WriteCsv(file, source, {}, error), exchange::Outcome::Written);
        const readback::CsvFile csv = readback::ReadCsv(file);
        QVERIFY(csv.parsed);
        const QString expected = guarded ? QLatin1Char('\'') + text : text;
        QCOMPARE(csv.rows.size(), 3);
        QCOMPARE(csv.rows[0].value(0), expected);
        QCOMPARE(csv.rows[1].value(0), expected);
    }

    // A score that reads as a plain number is a number cell, shown with as many places as its
    // text has; any other text stays a text cell, and so does every key beside it. The
    // import reads either back as the text that was written.
    void scoresAreNumberCells_data() {
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("format");  // of the number cell; empty: a text cell
        // The places after the point decide the format: none in 92 gives 0, one in 90.5 gives 0.0,
        // three in 88.125 give 0.000.
        QTest::newRow("whole") << "92"
                               << "0";
        QTest::newRow("hundred") << "100"
                                 << "0";
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("one place") << "90.5"
                                   << "0.0";
        QTest::newRow("three places") << "88.125"
                                      << "0.000";
        QTest::newRow("ten digits") << "1234567890"
                                    << "0";
        // A number value stores neither the leading zero of 07 nor the trailing one of 3.50, so
        // these stay text to read back as written.
        QTest::newRow("leading zero") << "07"
                                      << "";
        QTest::newRow("trailing zero") << "3.50"
                                       << "";
        QTest::newRow("point last") << "1."
                                    << "";
        QTest::newRow("point first") << ".5"
                                     << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
        QTest::newRow("exponent") << "1e3"
                                  << "";
        QTest::newRow("sign") << "-5"
                              << "";
        QTest::newRow("blank inside") << "9 0"
                                      << "";
        // A double holds whole numbers without gaps up to 2^53, which is 9007199254740992. This
        // odd number lies above that and would come back changed.
        QTest::newRow("seventeen digits") << "12345678901234567"
                                          << "";
        QTest::newRow("not a number") << "inf"
                                      << "";
        QTest::newRow("Chinese") << "九十"
                                 << "";
    }
    void scoresAreNumberCells() {
        QFETCH(QString, score);
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("scores.xlsx"));
        // The second row is the same for each score: a key with leading zeros that must stay text
        // beside a plain 88 that must be a number, whatever stands in the row above.
        ScoreSource source({"学号", "分数"}, {{"2006010101", score}, {"0012", "88"}});
        QString error;
        QCOMPARE(exchange::WriteXlsx(file, QStringLiteral("成绩"), source, {}, error),
                 exchange::Outcome::Written);
        const readback::Workbook book = readback::ReadXlsx(file);
        QCOMPARE(book.rows.value(1), (QStringList{"2006010101", score}));
        // An empty type is a number cell, as a cell without a type attribute counts as a number.
        // So 92 expects inlineStr and an empty type, while 07 expects inlineStr twice. Row 0 is
        // the captions.
        QCOMPARE(book.types.value(1),
                 (QStringList{"inlineStr", format.isEmpty() ? "inlineStr" : ""}));
        if (!format.isEmpty()) QCOMPARE(book.numberFormats[1][1], format);
        QCOMPARE(book.types.value(2), (QStringList{"inlineStr", ""}));
        QCOMPARE(ImportedRows(file), (QList<QStringList>{{"2006010101", score}, {"0012", "88"}}));
    }

    // A workbook holds some characters as _xHHHH_: a text that spells such an escape itself
    // reads back as spelled, in a spreadsheet program and in the import alike.
    void workbookEscapesReadBack_data() {
        QTest::addColumn<QString>("text");
        // Taken as an escape, _x0041_ is the letter A, so a writer that puts it down unchanged
        // would get A back.
        QTest::newRow("an escape spelled") << "_x0041_";
        QTest::newRow("the underscore's own") << "_x005F_";
        QTest::newRow("spelled twice") << "a_x000D__x000A_b";
        QTest::newRow("underscores around") << "__x0041__";
        QTest::newRow("no escape: three digits") << "_x041_";
        // An XML parser turns a raw CR LF, and a lone CR, into a single LF. The carriage return
        // survives only if it is written in another form, such as an escape.
        QTest::newRow("carriage return and line feed") << "一行\r\n二行";
        QTest::newRow("carriage return alone") << "a\rb";
    }
    void workbookEscapesReadBack() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("texts.xlsx"));
        exchange::ListSource source({QStringLiteral("备注")}, {{text}});
        QString error;
        QCOMPARE(exchange::WriteXlsx(file, QStringLiteral("备注"), source, {}, error),
                 exchange::Outcome::Written);
        QCOMPARE(readback::ReadXlsx(file).rows.value(1), QStringList{text});
        QCOMPARE(ImportedRows(file), QList<QStringList>{{text}});
    }

    void sheetNames_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::newRow("kept") << "个人信息->查  询"
                              << "个人信息->查  询";
        QTest::newRow("forbidden characters") << "a[b]c:d*e?f/g\\h"
                                              << "a_b_c_d_e_f_g_h";
        QTest::newRow("apostrophes at the ends") << "'成绩'"
                                                 << "成绩";
        // A sheet name may have at most 31 characters in Excel, so 40 are cut to the first 31.
        QTest::newRow("too long") << QString(40, QLatin1Char('x')) << QString(31, QLatin1Char('x'));
        QTest::newRow("empty") << ""
                               << "Sheet1";
    }

    void sheetNames() {
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QCOMPARE(exchange::SheetName(caption), name);
    }

    // A cancelled write and one that fails leave no file, no temporary file beside it, and a
    // file that stood under the name as it was.
    void nothingLeftBehind_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("how");
        // Two kinds times six ways give twelve cases, named like "csv, no folder". The words in
        // how also choose the branch in nothingLeftBehind, so both places have to change together.
        for (const auto& [kind, name] : {std::pair{Kind::Csv, "csv"}, {Kind::Xlsx, "xlsx"}}) {
            for (const char* how :
                 {"cancelled at once", "cancelled at the end", "no folder", "a folder of that name",
                  "folder gone while writing", "file size limit"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(how))))
                    << kind << QString::fromLatin1(how);
        }
    }

    void nothingLeftBehind() {
        QFETCH(Kind, kind);
        QFETCH(QString, how);
        QTemporaryDir root;
        // One level below root, so that a case can remove this folder while the temporary
        // directory itself stays until the end.
        const QString folder = root.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        QString file = QDir(folder).filePath(QStringLiteral("table"));
        exchange::Progress progress;
        const int rows = 3 * int(exchange::kProgressStep);
        QList<qint64> told;
        if (how == QLatin1String("cancelled at once")) {
            progress = [&told](qint64 written) {
                told << written;
                return false;
            };
        } else if (how == QLatin1String("cancelled at the end")) {
            // Gives false only once written reaches rows: all rows have been handed over by then,
            // and the write must still end as Cancelled without replacing the old file.
            progress = [&told, rows](qint64 written) {
                told << written;
                return written < rows;
            };
        } else if (how == QLatin1String("no folder")) {
            file = root.filePath(QStringLiteral("missing/table"));
        } else if (how == QLatin1String("a folder of that name")) {
            QVERIFY(QDir().mkpath(file));
        } else if (how == QLatin1String("folder gone while writing")) {
            // Returning true keeps the write going after its folder is gone, so it has to end as
            // Failed and not as Cancelled.
            progress = [folder](qint64) {
                QDir(folder).removeRecursively();
                return true;
            };
        }
        // A file that stood there before stays as it was.
        const bool before = how.startsWith(QLatin1String("cancelled"));
        if (before) {
            // Closed by the end of this block, so its text is written out and its descriptor
            // released before the open files are counted.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        exchange::ListSource source(kCaptions, ManyRows(rows));
        QString error;
        // Linux lists a process's open descriptors here. Both counts are taken the same way, so a
        // descriptor opened by the listing itself does not upset the comparison.
        const qsizetype openFiles = readback::FolderEntries(QStringLiteral("/proc/self/fd")).size();
        exchange::Outcome outcome;
        if (how == QLatin1String("file size limit")) {
            // A full disk as an unprivileged test can have it: writes past 64 KB fail.
            rlimit old{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail
            // with EFBIG, which the writer can report.
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            // Just the soft limit goes down, to 65536 bytes. The hard limit keeps its value, so an
            // unprivileged process may raise the soft one again.
            small.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            outcome = Write(kind, file, source, progress, error);
            // Limit and signal handler are put back before the outcome is checked: a failed check
            // leaves the function at once, and later tests would run under the small limit.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
            QVERIFY2(error.endsWith(QStringLiteral("文件超出了允许的大小")), qPrintable(error));
        } else {
            outcome = Write(kind, file, source, progress, error);
        }
        // Nothing stays open, whichever way the write ended.
        QCOMPARE(readback::FolderEntries(QStringLiteral("/proc/self/fd")).size(), openFiles);
        if (before) {
            QCOMPARE(outcome, exchange::Outcome::Cancelled);
            QCOMPARE(told.first(), exchange::kProgressStep);
            QFile old(file);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
            QCOMPARE(readback::FolderEntries(folder), QStringList{QStringLiteral("table")});
        } else {
            QCOMPARE(outcome, exchange::Outcome::Failed);
            QVERIFY2(error.startsWith(QStringLiteral("无法写入文件 ")), qPrintable(error));
            // Asks isFile and not exists, since one case has a folder under this very name.
            QVERIFY(!QFileInfo(file).isFile());
            if (QFileInfo(folder).isDir()) {
                const QStringList expected = how == QLatin1String("a folder of that name")
                                                 ? QStringList{QStringLiteral("table")}
                                                 : QStringList{};
                QCOMPARE(readback::FolderEntries(folder), expected);
            }
        }
    }

    void progressInSteps_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("csv") << Kind::Csv;
        QTest::newRow("xlsx") << Kind::Xlsx;
    }

    // Progress is told in steps and once at the end, with the rows written so far.
    void progressInSteps() {
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        // Five rows more than two steps, to show that the remainder is told as well: the calls are
        // expected at one step, at two, and at two steps plus five.
        const int rows = 2 * int(exchange::kProgressStep) + 5;
        exchange::ListSource source(kCaptions, ManyRows(rows));
        QList<qint64> told;
        QString error;
        QCOMPARE(Write(
                     kind, dir.filePath(QStringLiteral("p")), source,
                     [&told](qint64 written) {
                         told << written;
                         return true;
                     },
                     error),
                 exchange::Outcome::Written);
        QCOMPARE(told, (QList<qint64>{exchange::kProgressStep, 2 * exchange::kProgressStep, rows}));
    }
};

QTEST_GUILESS_MAIN(TestWriters)
#include "test_writers.moc"
