// The statistics window through the main window's teaching menu: its lists, the table of a
// period, the marks it remembers, its charts and their paper, PDF and PNG.

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "fixture/tool.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/printing.h"
#include "forms/pushbutton.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/stats/frmstats.h"

using fixture::Find;
using fixture::GridRows;
using fixture::Messages;
using fixture::Msg;
using screens::frmstats;

namespace {

const QString kHint = "提示";

// The plain contents of one bar chart, so that a test can compare them with lists. categories[i]
// labels values[i], but the two come from different objects, the axis and the bar set, so nothing
// here forces them to be equally long.
struct Bars {
    QStringList categories;
    QList<qreal> values;
    QString title;
};

// Reads only the first bar set of the first series. The title is taken before the early returns,
// so a chart without bars still gives its title, with both lists empty.
Bars BarsOf(QChartView* view) {
    Bars bars;
    bars.title = view->chart()->title();
    const auto series = view->chart()->series();
    if (series.isEmpty()) return bars;
    auto* barSeries = qobject_cast<QBarSeries*>(series.first());
    if (!barSeries || barSeries->barSets().isEmpty()) return bars;
    const QBarSet* set = barSeries->barSets().first();
    for (int i = 0; i < set->count(); ++i) bars.values << set->at(i);
    const auto axes = view->chart()->axes(Qt::Horizontal);
    // The emptiness check comes first because first() may not be called on an empty list; without
    // a category axis the values are still returned.
    if (auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first()))
        bars.categories = axis->categories();
    return bars;
}

// The "-" makes pdftotext write to standard output instead of a file beside the PDF, and -layout
// keeps the words placed as on the page.
QString PdfText(const QString& pdf, const QString& home) {
    return fixture::RunTool("pdftotext", {"-layout", pdf, "-"}, home).output;
}

}  // namespace

class TestStats : public fixture::ScreenTest {
    Q_OBJECT

    // Two classes in period 2024上, one score in 2023下. c1 语文: 60 70 85 90 and 缺考;
    // c1 数学: 80 and 100; c2 语文: 50 and 95.
    void SetUp() override {
        db_->Exec("insert into class_Form values ('c1', '一班', '', ''), ('c2', '二班', '', '')");
        db_->Exec("insert into course_Form values ('语文', ''), ('数学', '')");
        // Class, student, course, score. Scores are stored as text, which lets 缺考 stand among the
        // numbers. No 数学 score exists for c2, so that pair must give no row and no bar.
        const QList<QStringList> scores = {
            {"c1", "S1", "语文", "90"},  {"c1", "S2", "语文", "85"},   {"c1", "S3", "语文", "70"},
            {"c1", "S4", "语文", "60"},  {"c1", "S5", "语文", "缺考"}, {"c1", "S1", "数学", "80"},
            {"c1", "S2", "数学", "100"}, {"c2", "S6", "语文", "50"},   {"c2", "S7", "语文", "95"},
        };
        // The nine rows get keys 100 to 108, clear of the '99' used for the 2023下 score below.
        int key = 0;
        for (const QStringList& s : scores)
            db_->Exec("insert into score_Form values (?,?,?,?,?,?)",
                      {QString::number(100 + key++), "2024上", s[0], s[1], s[2], s[3]});
        db_->Exec("insert into score_Form values ('99', '2023下', 'c1', 'S1', '语文', '10')");
        // The marks outlive a window through these settings. Left in place, a pass mark of 70 from
        // an earlier run would shift the rates and bands that the tests work out from 60 and 85.
        QSettings().remove("ScoreStatistics");
    }

    // Queries with the choices the window opens with: the latest period, all classes and all
    // courses. The 2023下 score of 10 therefore stays out of the figures.
    std::unique_ptr<frmstats> OpenQueried() {
        auto w = OpenWindow<frmstats>();
        QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
        return w;
    }

  private Q_SLOTS:
    void theTeachMenuOpensTheWindowOnce() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        auto* item = Find<QAction>(&main, "scoreStatsMenu");
        QCOMPARE(item->text(), "成绩统计...");
        QVERIFY(Find<QMenu>(&main, "teachMenu")->actions().contains(item));
        item->trigger();
        // The second trigger has to find the window already open; the count of one below fails if
        // it makes another.
        item->trigger();
        const QList<frmstats*> windows = fixture::WindowsOf<frmstats>(main.Workspace());
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->windowTitle(), "成绩统计");
        // The latest period stands chosen; the window counts it at once on 统计.
        QCOMPARE(fixture::ListItems(*windows.first()->cboPeriod),
                 (QStringList{"2023下", "2024上"}));
        QCOMPARE(windows.first()->cboPeriod->text(), "2024上");
        QTest::mouseClick(windows.first()->cmdQuery, Qt::LeftButton);
        // The header row, then c1 数学, c1 语文 and c2 语文, then the grade's two courses.
        QCOMPARE(windows.first()->grdStats->rows(), 1 + 3 + 2);
        main.CloseScreens();
    }

    // Every class and course of the period, then the grade's row of each course; the charts
    // show the first row.
    void thePeriodsFiguresAndItsCharts() {
        auto w = OpenQueried();
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(fixture::ListItems(*w->cboClass), (QStringList{"全部", "c1 一班", "c2 二班"}));
        QCOMPARE(fixture::ListItems(*w->cboCourse), (QStringList{"全部", "语文", "数学"}));
        QCOMPARE(fixture::GridRow(*w->grdStats, 0),
                 (QStringList{"考试期号", "班级", "课程", "人数", "平均分", "最高分", "最低分",
                              "中位数", "标准差", "及格率", "优秀率", "<60", "60-69", "70-79",
                              "80-89", "≥90", "非数字"}));
        // GridRows leaves the header out, so rows[0] is row 1 of the grid. Calls that take a grid
        // row number, such as GridRow and ClickCell, count the header.
        const QList<QStringList> rows = GridRows(*w->grdStats);
        QCOMPARE(rows.size(), 5);
        // c1 数学: 80 and 100; c1 语文 as worked in test_reports: deviation sqrt(568.75 / 4).
        QCOMPARE(rows[0],
                 (QStringList{"2024上", "c1", "数学", "2", "90.00", "100.00", "80.00", "90.00",
                              "10.00", "100.00%", "50.00%", "0", "0", "0", "1", "1", "0"}));
        // 缺考 is counted only in the last column, so 人数 is 4 and the average 305 / 4 = 76.25. A
        // score equal to a mark reaches it: 60 passes at 60, and 85 is excellent at 85, which
        // gives 100% and 50%.
        QCOMPARE(rows[1],
                 (QStringList{"2024上", "c1", "语文", "4", "76.25", "90.00", "60.00", "77.50",
                              "11.92", "100.00%", "50.00%", "0", "1", "1", "1", "1", "1"}));
        // mid(1, 5) skips the period and takes the class up to the highest score; the average is
        // (50 + 95) / 2.
        QCOMPARE(rows[2].mid(1, 5), (QStringList{"c2", "语文", "2", "72.50", "95.00"}));
        // The grade's 语文: 50 60 70 85 90 95, median (70 + 85) / 2.
        QCOMPARE(rows[4].mid(1, 8),
                 (QStringList{
                     "全部", "语文", "6", "75.00", "95.00", "50.00", "77.50",
                     QString::number(
                         std::sqrt((2500 + 3600 + 4900 + 7225 + 8100 + 9025 - 450.0 * 450 / 6) / 6),
                         'f', 2)}));

        Bars bands = BarsOf(w->chtBands);
        QCOMPARE(bands.title, "c1 数学 分数段人数");
        // As rich text, which the axis reads its labels as.
        QCOMPARE(bands.categories, (QStringList{"&lt;60", "60-69", "70-79", "80-89", "≥90"}));
        QCOMPARE(bands.values, (QList<qreal>{0, 0, 0, 1, 1}));
        Bars averages = BarsOf(w->chtAverages);
        // c2 has no bar because it has no 数学 scores. The class and the grade agree at 90 since
        // both rest on the same two scores.
        QCOMPARE(averages.categories, (QStringList{"c1", "全部"}));
        QCOMPARE(averages.values, (QList<qreal>{90, 90}));

        // A click on the grade's 语文 charts it and every class's 语文 beside it.
        fixture::ClickCell(*w->grdStats, 5, 2);
        // The click was on grid row 5, header included, which is rows[4], the grade's 语文. Its
        // bands hold 50, 60, 70, 85, and then 90 with 95.
        bands = BarsOf(w->chtBands);
        QCOMPARE(bands.title, "全部 语文 分数段人数");
        QCOMPARE(bands.values, (QList<qreal>{1, 1, 1, 1, 2}));
        averages = BarsOf(w->chtAverages);
        QCOMPARE(averages.title, "语文 各班平均分");
        QCOMPARE(averages.categories, (QStringList{"c1", "c2", "全部"}));
        // The grade's bar is the average of its six scores, 450 / 6 = 75, not of the two class
        // averages, which would be 74.375.
        QCOMPARE(averages.values, (QList<qreal>{76.25, 72.5, 75}));
    }

    // One class and one course: its row and the grade's of the same scores.
    void oneClassAndOneCourse() {
        auto w = OpenWindow<frmstats>();
        // List indexes start at 0 with 全部, so 2 is c2 and, in the course list, 1 is 语文.
        w->cboClass->setListIndex(2);
        w->cboCourse->setListIndex(1);
        QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
        const QList<QStringList> rows = GridRows(*w->grdStats);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].mid(1, 4), (QStringList{"c2", "语文", "2", "72.50"}));
        // The grade's row follows the class filter: it counts c2's 2 scores, not the 6 of the
        // whole period.
        QCOMPARE(rows[1].mid(1, 4), (QStringList{"全部", "语文", "2", "72.50"}));
    }

    // The marks move the rates and the bands, and the next window starts from them.
    void theMarksAreRemembered() {
        {
            // This window lives only inside the block, so the second one can get the marks only
            // from what was stored.
            auto w = OpenWindow<frmstats>();
            QCOMPARE(w->spnPass->value(), 60);
            QCOMPARE(w->spnExcellent->value(), 85);
            w->spnPass->setValue(70);
            w->spnExcellent->setValue(90);
            QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
            // mid(11) starts at the first band. The bands begin at the pass mark and go up in
            // tens, so 70 gives <70, three bands of ten and ≥100.
            QCOMPARE(fixture::GridRow(*w->grdStats, 0).mid(11),
                     (QStringList{"<70", "70-79", "80-89", "90-99", "≥100", "非数字"}));
            // c1 语文: 70, 85, 90 pass; 90 excellent.
            QCOMPARE(fixture::GridRow(*w->grdStats, 2).mid(9),
                     (QStringList{"75.00%", "25.00%", "1", "1", "1", "1", "0", "1"}));
        }
        auto again = OpenWindow<frmstats>();
        QCOMPARE(again->spnPass->value(), 70);
        QCOMPARE(again->spnExcellent->value(), 90);
    }

    void aPeriodWithoutScoresIsTold() {
        // The scores go before the window opens, because the period list is drawn from them; the
        // classes and courses remain.
        db_->Exec("delete from score_Form");
        auto w = OpenWindow<frmstats>();
        QCOMPARE(w->cboPeriod->count(), 0);
        QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("考试期号不能为空!", kHint)}));
        recorder_->clear();
        // The refused query left no figures, so saving must stop with a message of its own.
        QTest::mouseClick(w->cmdSavePdf, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("请先统计成绩!", kHint)}));
    }

    // The charts print through the preview, and go to a PDF whose texts are texts and to a
    // PNG picture.
    void theChartsPrintAndExport() {
        auto w = OpenQueried();
        {
            forms::PreviewRecorder previews;
            QTest::mouseClick(w->cmdPrintCharts, Qt::LeftButton);
            QCOMPARE(previews.documents().size(), size_t(1));
            QCOMPARE(previews.documents().front().title(), "成绩统计");
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath("stats.pdf");
        // The answer has to be set before the click, which asks for the file name.
        answers_->save(pdf);
        QTest::mouseClick(w->cmdSavePdf, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("已保存到 " + pdf, kHint)}));
        QCOMPARE(answers_->fileQuestions().last().filter, "PDF 文件 (*.pdf)");
        const QString info = fixture::RunTool("pdfinfo", {pdf}, dir.path()).output;
        // The line end after the 1 keeps a count such as 10 from matching.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        const QString text = PdfText(pdf, dir.path());
        // The band label must read <60 here, although the axis holds it escaped as &lt;60.
        for (const QString& expected : QStringList{"成绩统计", "2024上", "c1 数学 分数段人数",
                                                   "数学 各班平均分", "<60", "60-69", "≥90"})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));

        recorder_->clear();
        const QString png = dir.filePath("stats.png");
        answers_->save(png);
        QTest::mouseClick(w->cmdSavePng, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("已保存到 " + png, kHint)}));
        QImage image;
        QVERIFY(image.load(png, "PNG"));
        QCOMPARE(image.size(), w->ChartsImage().size());
        // The two charts stand side by side in the picture, so their widths add up.
        QCOMPARE(image.width(), w->chtBands->width() + w->chtAverages->width());
        // Only its owner reads what a school's charts say.
        QCOMPARE(QFileInfo(png).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class.
QTEST_MAIN(TestStats)
#include "test_frmstats.moc"
