/*
 * Looks up students while the operator types and lists the matches in a grid, whose current row
 * decides which student's record or history opens. Typing, arrow keys, Enter, F6 and double clicks
 * all end in methods that fill, move or read that row, so no selection is kept elsewhere. When
 * students still lack search keys, a worker thread fills them in and reports through calls queued
 * to the window, so the worker itself touches no widget. Closing raises a shared stop flag and
 * waits for the worker.
 */
#include "screens/find/frmfind.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QShortcut>
#include <QThread>

#include "base/text.h"
#include "data/find.h"
#include "data/runquery.h"
#include "forms/build.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/textbox.h"
#include "support/fills.h"
#include "support/links.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmfind";
constexpr auto kCaption = "查找学生";
constexpr auto kFindLabel = "学号、姓名、拼音或拼音首字母:";
constexpr auto kHint = "回车或双击打开个人信息, F6 查看变更记录";
constexpr auto kNumberHeader = "学号";
constexpr auto kNameHeader = "姓名";
constexpr auto kSexHeader = "性别";
constexpr auto kClassHeader = "班级";
constexpr auto kTelephoneHeader = "联系电话";
constexpr auto kFoundAll = "找到 %1 个学生";
constexpr auto kFoundMore = "找到 %1 个学生, 只显示最符合的前 %2 个, 请多输入几个字";
constexpr auto kFoundNone = "没有找到符合的学生";
constexpr auto kPreparing = "正在准备拼音查找: %1 / %2 个学生 (学号和姓名中的字已可查找)";
constexpr auto kPrepareFailed = "拼音查找未能准备好, 下次打开本窗口时再试: %1";

constexpr int kBoxLength = 40;
// The key codes of the box's key-down handler.
constexpr int kEnterKey = 13;
constexpr int kUpKey = 38;
constexpr int kDownKey = 40;

}  // namespace

frmfind::frmfind(QWidget* parent)
    : support::Screen({kName, kCaption, 8175, 6540}, parent, support::FailureWarnings::Silent),
      stop_(std::make_shared<std::atomic<bool>>(false)) {
    BuildControls();
    On(txtFind, &forms::TextBox::changed, [this] { FindStudents(); });
    On(txtFind, &forms::TextBox::keyDown, [this](int& keyCode) {
        switch (keyCode) {
            case kEnterKey:
                keyCode = 0;
                OpenRecord();
                break;
            case kDownKey:
                keyCode = 0;
                MoveCurrent(1);
                break;
            case kUpKey:
                keyCode = 0;
                MoveCurrent(-1);
                break;
            default:
                break;
        }
    });
    // Key presses reach the grid itself but mouse events reach its viewport, so the filter has to
    // sit on both; without one of them either Enter or the double click would stop opening
    // records.
    grdFound->installEventFilter(this);
    grdFound->viewport()->installEventFilter(this);
    auto* history = new QShortcut(QKeySequence(Qt::Key_F6), this);
    history->setObjectName(QStringLiteral("historyShortcut"));
    history->setContext(Qt::WidgetWithChildrenShortcut);
    connect(history, &QShortcut::activated, this, [this] { ShowHistory(); });
}

frmfind::~frmfind() {
    // The flag goes up before the wait, or closing would last until the worker had finished all
    // its keys. The wait comes before the members go, because the worker still posts calls to this
    // window.
    stop_->store(true);
    if (filler_) filler_->wait();
}

frmfind* frmfind::Open(QMdiArea* workspace) {
    frmfind* window = support::ShowOnce<frmfind>(workspace, 45, 435);
    window->txtFind->setFocus();
    window->txtFind->selectAll();
    return window;
}

void frmfind::BuildControls() {
    forms::PlainLabel(this, QStringLiteral("lblFindLabel"), Text(kFindLabel), 240, 180, 3000, 255);
    txtFind = forms::EntryBox(this, QStringLiteral("txtFind"), 3240, 120, 4695, 330, kBoxLength);
    grdFound =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("grdFound"), 240, 600, 7695, 4980);
    lblFound = forms::PlainLabel(this, QStringLiteral("lblFound"), QString(), 240, 5700, 7695, 255);
    lblProgress =
        forms::PlainLabel(this, QStringLiteral("lblProgress"), QString(), 240, 6000, 7695, 255);
    lblProgress->hide();
    forms::PlainLabel(this, QStringLiteral("lblHint"), Text(kHint), 240, 6240, 7695, 255);
    forms::SetTabOrder({txtFind, grdFound});
}

void frmfind::loadScreen() {
    // The column order must match the Column enum and the cells FindStudents adds, since
    // CurrentNumber reads the number by NumberCol.
    support::PrepareGrid(grdFound, {{kNumberHeader, 1200},
                                    {kNameHeader, 1500},
                                    {kSexHeader, 600},
                                    {kClassHeader, 2595},
                                    {kTelephoneHeader, 1500}});
    grdFound->setFixedCols(0);
    FillKeys();
}

void frmfind::FindStudents() {
    data::FoundStudents found;
    QString error;
    const QString typed = txtFind->text();
    // Cutting the grid to its header first means that a failed search or an emptied box leaves no
    // earlier match to open.
    grdFound->setRows(1);
    if (!data::FindStudents(typed, kShown, found, error)) {
        lblFound->setText(data::FailureStatus(error));
        return;
    }
    if (base::TrimBlanks(typed).isEmpty()) {
        lblFound->setText(QString());
        return;
    }
    grdFound->beginFill();
    for (const data::FoundStudent& s : found.shown)
        grdFound->addRow({s.number, s.name, s.sex,
                          s.className.isEmpty() ? s.classNo : s.classNo + u' ' + s.className,
                          s.telephone});
    grdFound->endFill();
    if (grdFound->rows() > 1) grdFound->setRow(1);
    // total counts the matches and shown holds at most kShown of them: 350 matches give the text
    // with 350 and 200, while 12 matches give the plain count of 12.
    if (found.total == 0)
        lblFound->setText(Text(kFoundNone));
    else if (found.total > found.shown.size())
        lblFound->setText(Text(kFoundMore).arg(found.total).arg(found.shown.size()));
    else
        lblFound->setText(Text(kFoundAll).arg(found.total));
}

QString frmfind::CurrentNumber() const {
    const int row = grdFound->row();
    // Row 0 is the header, so a grid without matches gives an empty number, and OpenRecord and
    // ShowHistory then do nothing.
    return row > 0 ? grdFound->textMatrix(row, NumberCol) : QString();
}

void frmfind::OpenRecord() {
    const QString number = CurrentNumber();
    if (!number.isEmpty()) support::ShowPersonalRecord(this, number);
}

void frmfind::ShowHistory() {
    const QString number = CurrentNumber();
    if (!number.isEmpty()) support::ShowStudentHistory(this, number);
}

void frmfind::MoveCurrent(int delta) {
    const int row = grdFound->row() + delta;
    // Three matches make four rows: down from row 3 gives 4 and up from row 1 gives 0. Both are
    // refused, so the current row neither wraps nor lands on the header.
    if (row >= 1 && row < grdFound->rows()) grdFound->setRow(row);
}

bool frmfind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdFound->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The model holds the data rows only; the grid counts its header as row 0.
        const QModelIndex cell =
            grdFound->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell.isValid()) {
            grdFound->setRow(cell.row() + 1);
            OpenRecord();
            return true;
        }
    }
    if (watched == grdFound && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenRecord();
            return true;
        }
    }
    return support::Screen::eventFilter(watched, event);
}

void frmfind::FillKeys() {
    if (filler_) return;
    QString error;
    if (data::StudentsWithoutFindKeys(error) <= 0) return;
    const data::FindTarget target = data::CurrentFindTarget();
    std::shared_ptr<std::atomic<bool>> stop = stop_;
    ShowProgress(0, 0);
    filler_ = QThread::create([this, target, stop] {
        QString failure;
        const bool ok = data::FillFindKeys(
            target,
            [this, stop](qint64 done, qint64 total) {
                // This callback runs on the worker thread, hence the queued call for the label.
                // Its return value carries the stop flag, so a stop is noticed at the next report
                // and not in between.
                QMetaObject::invokeMethod(
                    this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
                return !stop->load();
            },
            failure);
        QMetaObject::invokeMethod(
            this,
            [this, ok, failure] {
                if (!ok) lblProgress->setText(Text(kPrepareFailed).arg(failure));
                KeysFilled(ok);
            },
            Qt::QueuedConnection);
    });
    filler_->setParent(this);
    filler_->start();
}

void frmfind::ShowProgress(qint64 done, qint64 total) {
    lblProgress->setText(Text(kPreparing).arg(done).arg(total));
    lblProgress->show();
}

void frmfind::KeysFilled(bool ok) {
    if (filler_) {
        // The worker posts this call as its last step and may not have returned yet, and a QThread
        // must not be deleted while it runs.
        filler_->wait();
        delete filler_;
        filler_ = nullptr;
    }
    // After a failure the line stays visible, because it holds the reason that was set just before
    // this call.
    if (ok) lblProgress->hide();
    // What was typed meanwhile finds by its pinyin now too.
    if (!base::TrimBlanks(txtFind->text()).isEmpty()) FindStudents();
}

void frmfind::WaitForKeys() {
    // Blocking here cannot deadlock, as the worker queues its reports without waiting for them.
    // Those still pending when it ends are then delivered by hand, the one that runs KeysFilled
    // last.
    if (filler_) filler_->wait();
    QCoreApplication::sendPostedEvents(this);
}

}  // namespace screens
