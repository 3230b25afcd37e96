// quillon-admin print on the school of fixture/cardschool.h: the file's pages as poppler reads
// them, its mode, what the tool says, and the lines it refuses.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fixture/cardschool.h"
#include "fixture/pdftext.h"
#include "fixture/testdb.h"
#include "fixture/tool.h"

// The members are rebuilt around every row, so rows neither share a database nor see each other's
// cards.pdf. The data functions give only the options that differ. The test bodies put "print"
// before them and the data folder and target file after them.
class TestAdminPrint : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Runs once, ahead of the first init(), so the environment is set before any database is made.
    void initTestCase() { fixture::UseTemporaryEnvironment(); }
    // Qt Test calls this before each data row as well as each plain test. refused() depends on
    // that: its check that cards.pdf does not exist would mean nothing in a folder where an
    // earlier row had printed.
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>();
        fixture::FillCardSchool(*db_);
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
    }
    // Runs after a failed row too, so the next init() starts from empty pointers. The folder goes
    // first, the reverse of the order of making.
    void cleanup() {
        home_.reset();
        db_.reset();
    }

    // `said` is the tool's message up to the file name, which is known only once the row's folder
    // exists. `firstPageHolds` lists texts looked for on page one alone.
    void printsTheCards_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("firstPageHolds");
        QTest::addColumn<int>("pages");
        // The class rank is out of 4 although 5 cards are written: the number ranked and the
        // number printed are separate figures.
        QTest::newRow("a class's report cards")
            << QStringList{"--kind", "report-card", "--period", "2024上", "--class", "C1"}
            << "已把 5 名学生的成绩单（5 页）写到 "
            << QStringList{"学号：1001", "班级名次：1 / 4", "总第 1 页 / 共 5 页"} << 5;
        // Choosing one student narrows what is printed, not what the ranks are counted over: 1003
        // is still 2nd of 4 in the class and 3rd of 5 in the grade, not 1st of 1.
        QTest::newRow("one student's report card")
            << QStringList{"--kind",  "report-card", "--period",  "2024上",
                           "--class", "C1",          "--student", "1003"}
            << "已把 1 名学生的成绩单（1 页）写到 "
            << QStringList{"学号：1003", "班级名次：2 / 4", "年级名次：3 / 5"} << 1;
        QTest::newRow("one student's register card")
            << QStringList{"--kind", "register-card", "--student", "1001"}
            << "已把 1 名学生的学籍卡（2 页）写到 "
            << QStringList{"家庭住址：北京市海淀区学院路 1 号", "第 1 页 / 共 2 页"} << 2;
        // Student 1001's card alone takes 2 pages, as the row above shows, so 6 pages for 5
        // students leaves one page for each of the other four. The footer here counts through the
        // whole file.
        QTest::newRow("a class's register cards")
            << QStringList{"--kind", "register-card", "--class", "C1"}
            << "已把 5 名学生的学籍卡（6 页）写到 "
            << QStringList{"学号：1001", "总第 1 页 / 共 6 页"} << 6;
    }
    // The file holds the pages the windows print, and nobody but its owner may read it.
    void printsTheCards() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        QFETCH(QStringList, firstPageHolds);
        QFETCH(int, pages);
        const QString file = home_->filePath("cards.pdf");
        const fixture::ToolRun run = fixture::Admin(
            QStringList{"print"} + args + QStringList{"--data-dir", db_->folder(), "--to", file},
            home_->path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // The whole output is compared, so the tool must name the file just as --to gave it and
        // print nothing more on standard output.
        QCOMPARE(run.out, said + file + "\n");
        // On Unix, Qt reports the current user's rights in the User bits beside the Owner bits.
        // They are masked out so that the comparison comes down to mode 0600: a group or other bit
        // left over fails it.
        QCOMPARE(QFile::permissions(file) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // One text per page, so the list's size is the page count. QCOMPARE leaves the function on
        // a mismatch, which keeps first() below from being reached with an empty list.
        const QStringList texts = fixture::SqueezedPages(file);
        QCOMPARE(texts.size(), pages);
        for (const QString& text : firstPageHolds)
            QVERIFY2(texts.first().contains(text), qPrintable(text + " | " + texts.first()));
        // The page count picks out the single register card, the one row with 2 pages, whose
        // second page must carry the continuation heading. A new row of another kind with 2 pages
        // would fail here.
        if (pages == 2) QVERIFY2(texts[1].contains("学籍卡（续）"), qPrintable(texts[1]));
    }

    // Exit code 2 stands for a line that is wrong in itself, 1 for a well-formed request that
    // finds nobody to print.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("report card without a period")
            << QStringList{"--kind", "report-card", "--class", "C1"} << 2
            << "--kind report-card 要给出 --period P 和 --class C";
        QTest::newRow("report card without a class")
            << QStringList{"--kind", "report-card", "--period", "2024上"} << 2
            << "--kind report-card 要给出 --period P 和 --class C";
        QTest::newRow("register card of nobody")
            << QStringList{"--kind", "register-card"} << 2
            << "--kind register-card 要给出 --class C 或 --student S";
        QTest::newRow("another kind")
            << QStringList{"--kind", "diploma", "--class", "C1"} << 2 << "--kind 只能是";
        QTest::newRow("a class without students")
            << QStringList{"--kind", "register-card", "--class", "C9"} << 1
            << "没有要打印的学生（班级 C9）";
        // With both options given, the message names the class and the student, so the operator
        // sees the pair that found nothing.
        QTest::newRow("no such student")
            << QStringList{"--kind",  "report-card", "--period",  "2024上",
                           "--class", "C1",          "--student", "2001"}
            << 1 << "没有要打印的学生（班级 C1，学号 2001）";
    }
    // A refused line writes no file.
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const QString file = home_->filePath("cards.pdf");
        const fixture::ToolRun run = fixture::Admin(
            QStringList{"print"} + args + QStringList{"--data-dir", db_->folder(), "--to", file},
            home_->path());
        QCOMPARE(run.exitCode, exitCode);
        // Only part of the message is looked for, which lets a row give just its beginning, as the
        // one for an unknown kind does.
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QVERIFY(!QFile::exists(file));
    }

    // Kept apart from refused() because that test adds --to to every line. The rest of this line
    // is complete, so the missing file name is the only thing to refuse.
    void withoutAFileNamed() {
        const fixture::ToolRun run =
            fixture::Admin({"print", "--kind", "report-card", "--period", "2024上", "--class", "C1",
                            "--data-dir", db_->folder()},
                           home_->path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("--to FILE"), qPrintable(run.err));
    }

  private:
    std::unique_ptr<fixture::TempDatabase> db_;
    std::unique_ptr<QTemporaryDir> home_;
};

// The test needs no display: it starts a QCoreApplication and leaves the printing to the tool's
// own process.
QTEST_GUILESS_MAIN(TestAdminPrint)
#include "test_admin_print.moc"
