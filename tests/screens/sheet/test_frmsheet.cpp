// The score sheet window through the main window's teaching menu: a class's sheet with its
// totals and ranks, its two orders, its workbook's cell types and its landscape pages.

#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/main/frmMain.h"
#include "exchange/readback.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "fixture/tool.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/label.h"
#include "forms/printing.h"
#include "forms/pushbutton.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "reports/school.h"
#include "screens/sheet/frmsheet.h"

using fixture::Find;
using fixture::GridRows;
using fixture::Messages;
using fixture::Msg;
using fixture::Pick;
using screens::frmsheet;

namespace {

const QString kHint = "提示";

// The sheet of C1 as school.h works it out, in number order.
const QList<QStringList> kClassOne = {
    {"1001", "张一", "90", "95", "85", "270", "90", "0", "1", "1"},
    {"1002", "李二", "85", "75.5", "", "160.5", "80.25", "1", "4", "6"},
    {"1003", "王三", "70", "90", "80", "240", "80", "0", "2", "4"},
    {"1004", "赵四", "60", "100", "80", "240", "80", "0", "2", "4"},
    {"1005", "孙五", "缺考", "", "", "", "", "3", "", ""},
};

void ClickHeader(forms::FlexGrid* grid, int col) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Twelve courses of two characters, as a school's timetable names them.
const QStringList kTwelve = {"语文", "数学", "英语", "物理", "化学", "生物",
                             "历史", "地理", "政治", "音乐", "美术", "体育"};

}  // namespace

class TestSheet : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override { school::FillSmallSchool(*db_); }

    std::unique_ptr<frmsheet> OpenQueried(const QString& classItem = "C1 班") {
        auto w = OpenWindow<frmsheet>();
        if (!Pick(w->cboClass, classItem)) return nullptr;
        QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
        return w;
    }

  private Q_SLOTS:
    void theTeachMenuOpensTheWindowOnce() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        auto* item = Find<QAction>(&main, "scoreSheetMenu");
        QCOMPARE(item->text(), "成绩总表...");
        QVERIFY(Find<QMenu>(&main, "teachMenu")->actions().contains(item));
        item->trigger();
        item->trigger();
        const QList<frmsheet*> windows = fixture::WindowsOf<frmsheet>(main.Workspace());
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->windowTitle(), "成绩总表");
        QCOMPARE(fixture::ListItems(*windows.first()->cboPeriod),
                 (QStringList{"2023下", "2024上"}));
        QCOMPARE(windows.first()->cboPeriod->text(), "2024上");
        QVERIFY(Pick(windows.first()->cboClass, "C1 班"));
        QTest::mouseClick(windows.first()->cmdQuery, Qt::LeftButton);
        QCOMPARE(GridRows(*windows.first()->grdSheet), kClassOne);
        main.CloseScreens();
    }

    // Ties share a rank and the next skips; a missing course shows empty and is counted; the
    // grade is the classes of the same courses.
    void theSheetOfAClass() {
        auto w = OpenQueried();
        QVERIFY(w);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(fixture::GridRow(*w->grdSheet, 0),
                 (QStringList{"学号", "姓名", "语文", "数学", "英语", "总分", "平均分", "缺科数",
                              "班级名次", "年级名次"}));
        QCOMPARE(GridRows(*w->grdSheet), kClassOne);
        QCOMPARE(w->lblGrade->text(),
                 "年级名次在课程相同的 2 个班 (C1, C2) 共 6 名有总分的学生中排列; "
                 "单击学号或名次的列头按学号或名次排列。");
    }

    // A click on a rank's header orders by rank, the students without a total last; one on
    // 学号 goes back.
    void theHeadersOrderTheRows() {
        auto w = OpenQueried();
        QVERIFY(w);
        ClickHeader(w->grdSheet, 8);
        QCOMPARE(w->RowOrder(), frmsheet::Order::Rank);
        QCOMPARE(GridRows(*w->grdSheet),
                 (QList<QStringList>{kClassOne[0], kClassOne[2], kClassOne[3], kClassOne[1],
                                     kClassOne[4]}));
        ClickHeader(w->grdSheet, 2);  // a course orders nothing
        QCOMPARE(w->RowOrder(), frmsheet::Order::Rank);
        ClickHeader(w->grdSheet, 0);
        QCOMPARE(w->RowOrder(), frmsheet::Order::Number);
        QCOMPARE(GridRows(*w->grdSheet), kClassOne);
    }

    void aClassMustBeChosen() {
        auto w = OpenWindow<frmsheet>();
        QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("学生班号不能为空!", kHint)}));
        recorder_->clear();
        QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("请先查询成绩!", kHint)}));
    }

    // The workbook holds numbers as numbers, so that SUM and sorting work, and the student
    // numbers as text although they are digits.
    void theWorkbookHoldsNumbersAsNumbers() {
        auto w = OpenQueried();
        QVERIFY(w);
        QTemporaryDir dir;
        const QString file = dir.filePath("sheet.xlsx");
        answers_->save(file);
        forms::ExportGrid(w->grdSheet, forms::GridFile::Excel);
        const readback::Workbook book = readback::ReadXlsx(file);
        QVERIFY(book.opened);
        QCOMPARE(book.rows.value(0), fixture::GridRow(*w->grdSheet, 0));
        QCOMPARE(book.rows.mid(1), kClassOne);
        const QStringList first = book.types.value(1);  // 1001's row
        QVERIFY2(first.value(0) != "" && first.value(1) != "", qPrintable(first.join('|')));
        for (int c = 2; c < first.size(); ++c)
            QVERIFY2(first.value(c) == "", qPrintable(QString::number(c)));
        // 缺考 stays a text.
        QVERIFY(book.types.value(5).value(2) != "");
    }

    // A class of twelve courses prints on landscape A4, every column on each page, the
    // captions again on every page and the period, the class and the date atop.
    void twelveCoursesPrintOnLandscapePages() {
        db_->Exec("insert into class_Form values ('K12', '十二', '', '')");
        for (const QString& course : kTwelve)
            db_->Exec("insert into class_Cour values ('K12', ?)", {course});
        int key = 0;
        for (int s = 0; s < 45; ++s) {
            const QString number = QStringLiteral("K%1").arg(s, 3, 10, QLatin1Char('0'));
            db_->Exec(
                "insert into student_Form values (?,?,'女','2008-01-01','K12','',"
                "'2024-09-01','','')",
                {number, QStringLiteral("学生%1").arg(s)});
            for (int c = 0; c < kTwelve.size(); ++c)
                db_->Exec("insert into score_Form values (?,?,?,?,?,?)",
                          {QStringLiteral("k%1").arg(key++), school::kPeriod, "K12", number,
                           kTwelve[c], QString::number(60 + (s * 7 + c * 3) % 41)});
        }
        forms::FixedToday today(QDate(2026, 12, 25));
        auto w = OpenQueried("K12 十二");
        QVERIFY(w);
        QCOMPARE(w->grdSheet->rows(), 46);
        forms::PrintDocument document = [&] {
            forms::PreviewRecorder previews;
            QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
            return previews.documents().at(0);
        }();
        QVERIFY(document.landscape());
        QCOMPARE(document.title(), "成绩总表  2024上  K12");

        QTemporaryDir dir;
        const QString pdf = dir.filePath("sheet.pdf");
        QString error;
        QVERIFY2(forms::WritePdfFile(document, pdf, error), qPrintable(error));
        const QString info = fixture::RunTool("pdfinfo", {pdf}, dir.path()).output;
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts")),
                 qPrintable(info));
        const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        QVERIFY2(pages >= 2, qPrintable(info));
        QStringList numbersPrinted;
        for (int page = 1; page <= pages; ++page) {
            const QString text = fixture::RunTool("pdftotext",
                                                  {"-layout", "-f", QString::number(page), "-l",
                                                   QString::number(page), pdf, "-"},
                                                  dir.path())
                                     .output;
            QVERIFY2(text.contains(QRegularExpression("成绩总表\\s+2024上\\s+K12")),
                     qPrintable(text.left(300)));
            QVERIFY(text.contains("2026-12-25"));
            // Every caption on every page, on one line: no column went to another page.
            const QString captions = text.split('\n').filter("学号").value(0);
            for (const QString& caption :
                 QStringList{"学号", "姓名"} + kTwelve +
                     QStringList{"总分", "平均分", "缺科数", "班级名次", "年级名次"})
                QVERIFY2(captions.contains(caption), qPrintable(caption + ": " + captions));
            for (const QString& line : text.split('\n')) {
                const auto m = QRegularExpression("^\\s*(K\\d{3})\\s").match(line);
                if (m.hasMatch()) numbersPrinted << m.captured(1);
            }
        }
        QCOMPARE(numbersPrinted.size(), 45);
        numbersPrinted.removeDuplicates();
        QCOMPARE(numbersPrinted.size(), 45);
    }
};

QTEST_MAIN(TestSheet)
#include "test_frmsheet.moc"
