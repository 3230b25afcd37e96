/*
 * Lets the user pick a period and a class, reads their score sheet, and shows it in a grid that
 * can be reordered and printed. Query stores the choice and the sheet it reads; an empty sheet_
 * means there is nothing to show, sort or print. ShowRows fills the grid from sheet_ in the order
 * held in order_, so a click on a heading needs no new read. SheetDocument copies the grid's
 * cells, so the paper keeps the row order on the screen.
 */
#include "screens/sheet/frmsheet.h"

#include <QHeaderView>
#include <QMdiArea>
#include <algorithm>
#include <numeric>
#include <vector>

#include "base/text.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/pushbutton.h"
#include "support/fills.h"
#include "support/required.h"
#include "support/scorerules.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmsheet";
constexpr auto kCaption = "成绩总表";
constexpr auto kQueryCaption = "查  询";
constexpr auto kPrintCaption = "打印...";
constexpr auto kPrintTitle = "成绩总表  %1  %2";
constexpr auto kGradeNote =
    "年级名次在课程相同的 %1 个班 (%2) 共 %3 名有总分的学生中排列; "
    "单击学号或名次的列头按学号或名次排列。";
constexpr auto kQueryFirst = "请先查询成绩!";

// Widths in twips: the number and the name, each course, then the five columns after them;
// on the screen, and on paper, where twelve courses and the rest span a landscape page with
// every caption on one line (a course's name of two characters, as timetables name them).
struct Widths {
    int number;
    int name;
    int course;
    int tail[5];
};
constexpr Widths kShown = {1200, 900, 1000, {700, 800, 800, 950, 950}};
constexpr Widths kPrinted = {1000, 900, 650, {700, 800, 800, 950, 950}};

// Column numbers depend on the number of courses: with 5, columns 2 to 6 are courses and 7 to 11
// are the tail, so column 9 gives tail[9 - 2 - 5] = tail[2]. The caller must keep col below 2 +
// courses + 5, since nothing here checks it.
int WidthOf(const Widths& widths, int col, int courses) {
    if (col == 0) return widths.number;
    if (col == 1) return widths.name;
    if (col < 2 + courses) return widths.course;
    return widths.tail[col - 2 - courses];
}

}  // namespace

frmsheet::frmsheet(QWidget* parent) : support::Screen({kName, kCaption, 11400, 7260}, parent) {
    BuildControls();
    On(cmdQuery, &forms::PushButton::clicked, [this] { Query(); });
    On(cmdPrint, &forms::PushButton::clicked, [this] {
        if (!sheet_) {
            support::Hint(kQueryFirst);
            return;
        }
        forms::PreviewAndPrint(this, SheetDocument());
    });
    On(grdSheet->horizontalHeader(), &QHeaderView::sectionClicked,
       [this](int col) { HeaderClicked(col); });
}

frmsheet::~frmsheet() = default;

frmsheet* frmsheet::Open(QMdiArea* workspace) {
    return support::ShowOnce<frmsheet>(workspace, 90, 90);
}

void frmsheet::BuildControls() {
    support::PlacePeriodAndClass(this, cboPeriod, cboClass);
    cmdQuery = forms::ActionButton(this, QStringLiteral("cmdQuery"), Text(kQueryCaption), 5460, 90,
                                   1095, 375);
    cmdPrint = forms::ActionButton(this, QStringLiteral("cmdPrint"), Text(kPrintCaption), 6720, 90,
                                   1095, 375);
    grdSheet =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("grdSheet"), 240, 600, 10920, 5940);
    // QHeaderView emits sectionClicked only while its sections are clickable, and HeaderClicked
    // depends on that signal.
    grdSheet->horizontalHeader()->setSectionsClickable(true);
    lblGrade =
        forms::PlainLabel(this, QStringLiteral("lblGrade"), QString(), 240, 6660, 10920, 480);
    lblGrade->setWordWrap(true);
    lblGrade->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    forms::SetTabOrder({cboPeriod, cboClass, cmdQuery, cmdPrint, grdSheet});
}

void frmsheet::loadScreen() {
    grdSheet->setFixedCols(0);
    grdSheet->setRows(1);
    FillLists();
    cboPeriod->setFocus();
}

void frmsheet::FillLists() {
    support::FillPeriods(cboPeriod, ReadRows(Text(support::kPeriodsOfScores)).get());
    cboClass->clear();
    // Must be refilled together with cboClass, because Query looks up the class number by the list
    // index.
    classNos_ = support::AddClasses(cboClass, ReadRows(Text(support::kAllClasses)).get());
}

void frmsheet::Query() {
    if (!support::Picked(cboPeriod, shared::kScorePeriod.missing) ||
        !support::Picked(cboClass, shared::kScoreClass.missing))
        return;
    choice_ = {cboPeriod->text(), classNos_.value(cboClass->listIndex())};
    sheet_ = reports::ScoreSheet(choice_, [this](const QString& sql, const QStringList& values) {
        return ReadRows(sql, values);
    });
    // Cleared before the result is tested, so that the note of an earlier query doesn't stay
    // beside an emptied grid or a sheet without grade classes.
    lblGrade->setText(QString());
    if (!sheet_) {
        grdSheet->setRows(1);
        return;
    }
    const int courses = int(sheet_->courses.size());
    support::PrepareGrid(grdSheet, reports::SheetCaptions(*sheet_),
                         reports::SheetNumberColumns(*sheet_),
                         [courses](int col) { return WidthOf(kShown, col, courses); });
    // order_ outlives a query, so the new sheet appears in the order last chosen.
    ShowRows();
    if (!sheet_->gradeClasses.isEmpty())
        lblGrade->setText(Text(kGradeNote)
                              .arg(sheet_->gradeClasses.size())
                              .arg(sheet_->gradeClasses.join(QStringLiteral(", ")))
                              .arg(sheet_->gradeStudents));
}

// The rows in the order chosen: by number as the register gives them, or by the rank in the
// class, the students without a total last in number order.
void frmsheet::ShowRows() {
    if (!sheet_) return;
    // Only indices are sorted; sheet_->rows keeps its own order, which is how a later click can
    // return to number order.
    std::vector<size_t> order(sheet_->rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (order_ == Order::Rank) {
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            const int ra = sheet_->rows[a].classRank;
            const int rb = sheet_->rows[b].classRank;
            // Rank 0 stands for no total and must go last, though it is the smallest number. Ranks
            // 2, 0, 1, 1 at indices 0 to 3 give the order 2, 3, 0, 1; the stable sort keeps the
            // tied students in number order.
            if ((ra == 0) != (rb == 0)) return rb == 0;
            return ra < rb;
        });
    }
    // Keeps the heading row and drops the earlier rows, as addRow would otherwise append to them.
    grdSheet->setRows(1);
    grdSheet->beginFill();
    for (const size_t i : order) grdSheet->addRow(reports::SheetCells(sheet_->rows[i]));
    grdSheet->endFill();
}

void frmsheet::HeaderClicked(int col) {
    if (!sheet_) return;
    const int courses = int(sheet_->courses.size());
    // 学号 orders by number; 总分, 平均分 and the two ranks by rank.
    if (col == 0) {
        order_ = Order::Number;
    } else if (col >= 2 + courses && col != 2 + courses + 2) {
        order_ = Order::Rank;
    } else {
        return;
    }
    ShowRows();
}

forms::PrintDocument frmsheet::SheetDocument() const {
    // Passing both values in one arg call fills both markers in a single pass, so a percent sign
    // in the period can't be taken for a marker.
    forms::PrintDocument document(Text(kPrintTitle).arg(choice_.period, choice_.classNo));
    document.setLandscape(true);
    forms::PrintTable table;
    const int courses = sheet_ ? int(sheet_->courses.size()) : 0;
    for (int c = 0; c < grdSheet->cols(); ++c) {
        table.captions << grdSheet->textMatrix(0, c);
        table.widthsTwips.push_back(WidthOf(kPrinted, c, courses));
    }
    // Starts at 1 because row 0 holds the captions, already taken above.
    for (int row = 1; row < grdSheet->rows(); ++row) {
        QStringList cells;
        for (int c = 0; c < grdSheet->cols(); ++c) cells << grdSheet->textMatrix(row, c);
        table.rows << cells;
    }
    document.addTable(std::move(table));
    return document;
}

QStringList frmsheet::BoundStatements() { return reports::SheetStatements(); }

}  // namespace screens
