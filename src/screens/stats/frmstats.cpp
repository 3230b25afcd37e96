/*
 * Computes the score statistics of a period, lists them in a grid and draws two bar charts for the
 * chosen row. Query takes the choices and marks from the boxes, keeps the outcome in rows_,
 * period_ and marks_ and fills the grid; ShowCharts draws from those members, after a query and on
 * a click in the grid. Printing and saving render the charts on screen and are refused while
 * chartRow_ is 0. Grid row n stands for rows_[n - 1], so the two must keep the same order.
 */
#include "screens/stats/frmstats.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QMdiArea>
#include <QPainter>
#include <QPicture>
#include <QSpinBox>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/palette.h"
#include "forms/pushbutton.h"
#include "forms/units.h"
#include "support/fills.h"
#include "support/required.h"
#include "support/scorerules.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmstats";
constexpr auto kCaption = "成绩统计";
constexpr auto kCourseLabel = "课程";
constexpr auto kPassLabel = "及格分";
constexpr auto kExcellentLabel = "优秀分";
constexpr auto kEvery = "全部";
constexpr auto kQueryCaption = "统  计";
constexpr auto kPrintCaption = "打印图表...";
constexpr auto kPngCaption = "保存图片...";
constexpr auto kPdfCaption = "保存 PDF...";
constexpr auto kBandsTitle = "%1 %2 分数段人数";
constexpr auto kAveragesTitle = "%1 各班平均分";
constexpr auto kBandsSet = "人数";
constexpr auto kAveragesSet = "平均分";

constexpr auto kNothingFound = "没有找到这一期的成绩!";
constexpr auto kQueryFirst = "请先统计成绩!";

constexpr auto kAllCourses = "select * from course_Form";

// 9 points at the 96 dots of the layouts, in pixels: a chart painted onto paper or into a PDF
// is scaled whole, its texts with it, whatever the device's resolution.
constexpr int kChartPixels = 12;
// The bars in the program's highlight blue, the charts on the window's grey.
constexpr quint32 kBarColor = forms::kHighlight;
constexpr quint32 kChartBack = forms::kLightGrey;

// The widths of the grid's columns in twips, in the order of reports::StatsCaptions.
constexpr int kWidths[] = {1100, 900, 1100, 600, 800, 800, 800, 800, 800,
                           850,  850, 650,  650, 650, 650, 650, 700};

QFont ChartFont(bool bold = false) {
    QFont font(base::Text(forms::kSong));
    font.setPixelSize(kChartPixels);
    font.setBold(bold);
    return font;
}

// Replaces the chart of `view` with bars of `values` over `categories`.
void ShowBars(QChartView* view, const QString& title, const QString& setName,
              const QStringList& categories, const QList<qreal>& values, qreal top) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(ChartFont(true));
    chart->setBackgroundBrush(forms::LayoutColor(kChartBack));
    chart->legend()->hide();
    auto* set = new QBarSet(setName);
    set->append(values);
    set->setColor(forms::LayoutColor(kBarColor));
    set->setLabelFont(ChartFont());
    set->setLabelColor(Qt::black);
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPrecision(4);  // "79.17", not "79.1667"
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto* across = new QBarCategoryAxis;
    // The axis reads its labels as rich text, where "<60" would open a tag.
    for (const QString& category : categories) across->append(category.toHtmlEscaped());
    across->setLabelsFont(ChartFont());
    // The chart must already hold both the series and the axis when attachAxis is called, or the
    // attachment fails; the value axis below follows the same order.
    chart->addAxis(across, Qt::AlignBottom);
    series->attachAxis(across);
    auto* up = new QValueAxis;
    // Whole steps of 1, 2 or 5 times a power of ten, at most eight of them.
    qreal step = 1;
    // The step grows through 1, 2, 5, 10, 20, 50 and so on until it fits. For a top of 110, 10
    // would need 11 steps and 20 needs 5.5, so the step is 20. A top of 8 or less keeps the step
    // at 1.
    for (qreal power = 1; top / step > 8; power *= 10) {
        for (const qreal factor : {1.0, 2.0, 5.0, 10.0}) {
            step = factor * power;
            if (top / step <= 8) break;
        }
    }
    // Rounds the end of the axis up to a whole step, so that the last tick falls on it: 110 with a
    // step of 20 gives 120. The lower limit of one step keeps the range from being empty for a top
    // of 0.
    up->setRange(0, std::max<qreal>(std::ceil(top / step), 1) * step);
    // Dynamic ticks stand at the anchor plus multiples of the interval; the default type would
    // divide the range by a tick count and ignore the step.
    up->setTickType(QValueAxis::TicksDynamic);
    up->setTickAnchor(0);
    up->setTickInterval(step);
    // The step is a whole number, so labels without decimals lose nothing.
    up->setLabelFormat(QStringLiteral("%d"));
    up->setLabelsFont(ChartFont());
    chart->addAxis(up, Qt::AlignLeft);
    series->attachAxis(up);
    // setChart hands the former chart back to the caller, so it is fetched first and deleted
    // afterwards. The new chart belongs to the view.
    QChart* former = view->chart();
    view->setChart(chart);
    delete former;
}

// Where the chart stands in its scene: the whole view.
QRectF ChartArea(const QChartView* view) { return view->chart()->geometry(); }

// What the view shows, as a drawing whose texts stay texts.
QPicture PictureOf(const QChartView* view) {
    const QRectF shown = ChartArea(view);
    QPicture picture;
    QPainter painter(&picture);
    view->scene()->render(&painter, QRectF(QPointF(0, 0), shown.size()), shown);
    painter.end();
    // Replaces the bounds computed from the drawing with the whole chart area, so the picture
    // keeps the chart's margins and size.
    picture.setBoundingRect(QRect(QPoint(0, 0), shown.size().toSize()));
    return picture;
}

}  // namespace

frmstats::frmstats(QWidget* parent) : support::Screen({kName, kCaption, 11400, 7260}, parent) {
    BuildControls();
    On(cmdQuery, &forms::PushButton::clicked, [this] { Query(); });
    On(grdStats, &forms::FlexGrid::clicked, [this] { ShowCharts(grdStats->row()); });
    // Wraps an action so that it runs only when charts of a result are shown. The action is
    // captured by value, since the handler outlives this constructor.
    const auto unlessQueried = [this](auto action) {
        return [this, action] {
            if (chartRow_ == 0) {
                support::Hint(kQueryFirst);
                return;
            }
            action();
        };
    };
    On(cmdPrintCharts, &forms::PushButton::clicked,
       unlessQueried([this] { forms::PreviewAndPrint(this, ChartsDocument()); }));
    On(cmdSavePng, &forms::PushButton::clicked,
       unlessQueried([this] { forms::SaveAsPng(this, ChartsImage()); }));
    On(cmdSavePdf, &forms::PushButton::clicked,
       unlessQueried([this] { forms::SaveAsPdf(this, ChartsDocument()); }));
}

frmstats::~frmstats() = default;

frmstats* frmstats::Open(QMdiArea* workspace) {
    return support::ShowOnce<frmstats>(workspace, 45, 45);
}

void frmstats::BuildControls() {
    // Sets cboPeriod and cboClass, which nothing else here assigns, so it has to come before they
    // are used in the tab order below.
    support::PlacePeriodAndClass(this, cboPeriod, cboClass);
    forms::PlainLabel(this, QStringLiteral("lblCourse"), Text(kCourseLabel), 5460, 165, 480, 255);
    cboCourse =
        forms::Place<forms::ComboBox>(this, QStringLiteral("cboCourse"), 5940, 120, 1500, 300);
    cmdQuery = forms::ActionButton(this, QStringLiteral("cmdQuery"), Text(kQueryCaption), 7620, 90,
                                   1095, 375);

    // The marks last used in a query, which Query stores, are the starting values here.
    const reports::Marks marks = reports::StoredMarks();
    const auto markBox = [this](const QString& name, int left, int value) {
        auto* box = forms::Place<QSpinBox>(this, name, left, 540, 900, 300);
        // The range comes before the value: a spin box starts with a maximum of 99 and would cut a
        // stored mark of 120 down to that.
        box->setRange(0, 1000);
        box->setValue(value);
        return box;
    };
    forms::PlainLabel(this, QStringLiteral("lblPass"), Text(kPassLabel), 240, 585, 840, 255);
    spnPass = markBox(QStringLiteral("spnPass"), 1080, marks.pass);
    forms::PlainLabel(this, QStringLiteral("lblExcellent"), Text(kExcellentLabel), 2160, 585, 840,
                      255);
    spnExcellent = markBox(QStringLiteral("spnExcellent"), 3000, marks.excellent);
    cmdPrintCharts = forms::ActionButton(this, QStringLiteral("cmdPrintCharts"),
                                         Text(kPrintCaption), 6660, 510, 1440, 375);
    cmdSavePng = forms::ActionButton(this, QStringLiteral("cmdSavePng"), Text(kPngCaption), 8220,
                                     510, 1440, 375);
    cmdSavePdf = forms::ActionButton(this, QStringLiteral("cmdSavePdf"), Text(kPdfCaption), 9780,
                                     510, 1380, 375);

    grdStats =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("grdStats"), 240, 1020, 10920, 2880);
    chtBands = forms::Place<QChartView>(this, QStringLiteral("chtBands"), 240, 4020, 5400, 3060);
    chtAverages =
        forms::Place<QChartView>(this, QStringLiteral("chtAverages"), 5760, 4020, 5400, 3060);
    // A new QChartView already has an empty chart of its own, so it can be coloured before the
    // first query.
    for (QChartView* view : {chtBands, chtAverages}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->chart()->setBackgroundBrush(forms::LayoutColor(kChartBack));
    }
    forms::SetTabOrder({cboPeriod, cboClass, cboCourse, cmdQuery, spnPass, spnExcellent,
                        cmdPrintCharts, cmdSavePng, cmdSavePdf, grdStats});
}

void frmstats::loadScreen() {
    grdStats->setFixedCols(0);
    // Leaves the header row alone, with no results.
    grdStats->setRows(1);
    FillLists();
    cboPeriod->setFocus();
}

void frmstats::FillLists() {
    support::FillPeriods(cboPeriod, ReadRows(Text(support::kPeriodsOfScores)).get());
    cboClass->clear();
    cboClass->addItem(Text(kEvery));
    // The empty string stands for the first item, every class, and keeps the indexes level: item 3
    // of cboClass is classNos_[3].
    classNos_ = QStringList{QString()} +
                support::AddClasses(cboClass, ReadRows(Text(support::kAllClasses)).get());
    cboClass->setListIndex(0);

    cboCourse->clear();
    cboCourse->addItem(Text(kEvery));
    std::unique_ptr<data::RowSet> courses = ReadRows(Text(kAllCourses));
    // Courses need no list of numbers beside them, as Query passes on the item's text itself.
    support::AddItems(cboCourse, courses.get(), QStringLiteral("course_Name"));
    cboCourse->setListIndex(0);
}

void frmstats::Query() {
    if (!support::Picked(cboPeriod, shared::kScorePeriod.missing)) return;
    reports::StatsChoice choice;
    choice.period = cboPeriod->text();
    // At index 0 the choice keeps its empty class number, which stands for every class; the course
    // below works the same way.
    if (cboClass->listIndex() > 0) choice.classNo = classNos_.value(cboClass->listIndex());
    if (cboCourse->listIndex() > 0) choice.course = cboCourse->text();
    // The marks are copied, so turning the spin boxes later does not change the captions or the
    // printed details of a result already shown.
    marks_ = {spnPass->value(), spnExcellent->value()};
    reports::StoreMarks(marks_);

    // The old result is dropped before the read. If the read fails, no old row is left to click,
    // and a chartRow_ of 0 makes the print and save buttons ask for a query.
    rows_.clear();
    chartRow_ = 0;
    grdStats->setRows(1);
    // The statistics run their statements through this window's ReadRows. No value means the read
    // failed and ends the query; an empty list means nothing was found and gets its own message
    // below.
    const std::optional<std::vector<reports::StatsRow>> rows = reports::ScoreStatistics(
        choice, marks_,
        [this](const QString& sql, const QStringList& values) { return ReadRows(sql, values); });
    if (!rows) return;
    rows_ = *rows;
    period_ = choice.period;

    // The captions depend on the marks, so the headers are set again at each query. A column added
    // to StatsCaptions needs a width in kWidths too, which is indexed by the column number.
    support::PrepareGrid(grdStats, reports::StatsCaptions(marks_), reports::StatsNumberColumns(),
                         [](int col) { return kWidths[col]; });
    grdStats->beginFill();
    for (const reports::StatsRow& row : rows_) grdStats->addRow(reports::StatsCells(period_, row));
    grdStats->endFill();
    if (rows_.empty()) {
        ShowCharts(0);
        support::Hint(kNothingFound);
        return;
    }
    // The first result is chosen at once, so the charts are filled without a click.
    grdStats->setRow(1);
    ShowCharts(1);
}

void frmstats::ShowCharts(int gridRow) {
    // Row 0 is the header. It, or a row past the results, gives charts without bars, whose axes
    // run to 1 and to 100.
    if (gridRow < 1 || gridRow > int(rows_.size())) {
        chartRow_ = 0;
        ShowBars(chtBands, QString(), Text(kBandsSet), {}, {}, 1);
        ShowBars(chtAverages, QString(), Text(kAveragesSet), {}, {}, 100);
        return;
    }
    chartRow_ = gridRow;
    const reports::StatsRow& chosen = rows_[size_t(gridRow - 1)];
    // An empty class number marks a row that covers the chosen classes together.
    const QString classNo = chosen.classNo.isEmpty() ? Text(reports::kWholeGrade) : chosen.classNo;

    const auto captions = reports::BandCaptions(marks_);
    QList<qreal> counts;
    qreal most = 0;
    for (const qint64 count : chosen.figures.bands) {
        counts << qreal(count);
        most = std::max(most, qreal(count));
    }
    // The extra 1 leaves room for the count above the tallest bar and keeps the top above 0 when
    // all bands are empty. With 12 as the highest count the top is 13, the step 2 and the axis
    // ends at 14.
    ShowBars(chtBands, Text(kBandsTitle).arg(classNo, chosen.course), Text(kBandsSet),
             QStringList(captions.begin(), captions.end()), counts, most + 1);

    // Every class of the chosen course, then the chosen classes together.
    const QString course = reports::Folded(chosen.course);
    QStringList classes;
    QList<qreal> means;
    // Starting from 100 gives the charts of different courses the same axis while no average
    // exceeds 100: the top is then 110 and the axis ends at 120.
    qreal highest = 100;
    for (const reports::StatsRow& row : rows_) {
        // Names are compared folded, so spellings that fold alike count as one course. A row
        // without a mean is left out of both lists, which must stay equally long; a mean of 0
        // still gets its bar.
        if (reports::Folded(row.course) != course || !row.figures.mean) continue;
        classes << (row.classNo.isEmpty() ? Text(reports::kWholeGrade) : row.classNo);
        means << *row.figures.mean;
        highest = std::max(highest, *row.figures.mean);
    }
    // The tenth on top makes room for the labels over the bars. An average of 130 gives 143, which
    // with a step of 20 ends the axis at 160.
    ShowBars(chtAverages, Text(kAveragesTitle).arg(chosen.course), Text(kAveragesSet), classes,
             means, highest * 1.1);
}

forms::PrintDocument frmstats::ChartsDocument() const {
    forms::PrintDocument document(Text(kCaption));
    if (chartRow_ > 0) {
        const reports::StatsRow& chosen = rows_[size_t(chartRow_ - 1)];
        // Taken from the kept result and not from the boxes, so the page describes the charts even
        // if the operator has since picked something else.
        document.addDetails(
            {{Text(support::kPeriodCaption), period_},
             {Text(support::kClassCaption),
              chosen.classNo.isEmpty() ? Text(reports::kWholeGrade) : chosen.classNo},
             {Text(kCourseLabel), chosen.course},
             {Text(kPassLabel), QString::number(marks_.pass)},
             {Text(kExcellentLabel), QString::number(marks_.excellent)}});
    }
    document.addPicture(PictureOf(chtBands));
    document.addPicture(PictureOf(chtAverages));
    return document;
}

QImage frmstats::ChartsImage() const {
    const QRectF left = ChartArea(chtBands);
    const QRectF right = ChartArea(chtAverages);
    // The charts stand side by side, as high as the taller one: two of 500 by 280 pixels make an
    // image of 1000 by 280.
    QImage image(int(left.width() + right.width()), int(std::max(left.height(), right.height())),
                 QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chtBands->scene()->render(&painter, QRectF(QPointF(0, 0), left.size()), left);
    chtAverages->scene()->render(&painter, QRectF(QPointF(left.width(), 0), right.size()), right);
    painter.end();
    return image;
}

// The statements that fill the period, class and course lists bind no values and so are not among
// these.
QStringList frmstats::BoundStatements() { return reports::StatisticsStatements(); }

}  // namespace screens
