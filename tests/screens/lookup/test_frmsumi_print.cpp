// The lookup screen on paper and in files: the personal record as a PDF, the record's menu and
// Ctrl+P, and the context menu every grid has, driven through this screen's scores grid.

#include <QAction>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "exchange/readback.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/panel.h"
#include "forms/printing.h"
#include "forms/textbox.h"
#include "screens/lookup/frmsumi.h"

// QTest::addColumn and QFETCH in gridMenuExports need these types known to QMetaType. The macro
// has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(forms::GridFile)
Q_DECLARE_METATYPE(QContextMenuEvent::Reason)

namespace {

// Enough rows to carry the scores over several pages: personalRecordAsPdf asks for at least three.
// SetUp inserts this many, and the row counts checked below follow from it.
constexpr int kScores = 200;
const QString kStudent = QStringLiteral("2006010101");

// Padded to three digits, so 7 gives 课程007. The fixed width lets the pattern in
// personalRecordAsPdf recognise a score row, and no course name is part of another.
QString Course(int i) { return QStringLiteral("课程%1").arg(i, 3, 10, QLatin1Char('0')); }
// Gives 37, 74, 10 for the first three rows and stays within 0 to 100. Neighbouring rows differ,
// so a score printed on the wrong line is noticed.
QString Score(int i) { return QString::number((i * 37) % 101); }

// Runs a command-line tool and returns what it printed. A tool that cannot start, takes over a
// minute or exits with an error gives an empty text and a warning in the log; the callers then
// fail because the text they look for is missing.
QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // The exit code is read only after the process has finished, as it means nothing before that.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What the grid shows: the columns that are not hidden, the header row first.
QList<QStringList> Shown(const forms::FlexGrid& grid) {
    QList<QStringList> rows;
    for (int row = 0; row < grid.rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.cols(); ++col) {
            // A width of zero marks a hidden column. The scores grid has six columns, two of them
            // hidden, so a row here has four cells.
            if (grid.colWidth(col) > 0) cells << grid.textMatrix(row, col);
        }
        rows << cells;
    }
    return rows;
}

// Sends the event straight to the widget and then looks for a visible popup with the given object
// name. Returns null when there is none, which is how recordMenuAndShortcut proves that a menu
// does not open. The handler has to return with the menu still open, since the search starts only
// after sendEvent is back.
QMenu* OpenContextMenu(QWidget* target, QContextMenuEvent::Reason reason, const QString& name) {
    const QPoint at(target->width() / 2, target->height() / 2);
    QContextMenuEvent event(reason, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    fixture::Settle();
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        // The name alone is not enough: a menu closed earlier may still exist as a hidden
        // top-level widget.
        if (popup->objectName() == name && popup->isVisible()) return qobject_cast<QMenu*>(popup);
    }
    return nullptr;
}

QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
}

// Finds the action by its object name, not its caption, among the menu's descendants. A missing
// action fails the test but leaves only this helper.
void Choose(QMenu* menu, const QString& action) {
    QAction* item = menu->findChild<QAction*>(action);
    QVERIFY2(item, qPrintable(action));
    // trigger() runs the connected handler before it returns, so dialogs opened by the action are
    // over by the next line. It does not close the popup, hence the explicit close.
    item->trigger();
    menu->close();
    fixture::Settle();
}

}  // namespace

// Prints and exports through the window and examines the results with command-line PDF tools and
// the readback functions. Dialogs are not operated by hand: answers_ gets its reply before the
// action that raises the question, because that action does not return until the question is
// settled. Messages collect in recorder_, and the recorded documents or the written files show
// what came out.
class TestFrmsumiPrint : public fixture::ScreenTest {
    Q_OBJECT

    // One student with many scores and two rewards or penalties.
    void SetUp() override {
        db_->Exec(
            "insert into student_Form values ('2006010101', '张三', '男', '1988-03-05', "
            "'20060101', '0551-62901234', '2006-09-01', '合肥', '')");
        // Counts from 1, so that the number in the course name equals the row's place in the order
        // of insertion.
        for (int i = 1; i <= kScores; ++i) {
            // The key is a fixed start of seven digits and the counter padded to seven, so row 200
            // gets 06120110000200, as long as the keys of the rewards below.
            db_->Exec(
                "insert into score_Form values (?, '2006-1', '20060101', '2006010101', ?, ?)",
                {QStringLiteral("0612011%1").arg(i, 7, 10, QLatin1Char('0')), Course(i), Score(i)});
        }
        db_->Exec(
            "insert into prize_Stud values ('06120110000314', '2006010101', '2006-3-5', "
            "'三好学生'), ('06120110000415', '2006010101', '2006-12-20', '警告处分')");
    }

    // Typing the full number runs the lookups, so the window comes back with the panel and grids
    // filled when the student exists. The caller owns it, and the window closes with the pointer.
    std::unique_ptr<screens::frmsumi> OpenOn(const QString& number) {
        auto w = OpenWindow<screens::frmsumi>();
        QTest::keyClicks(w->Text1[0]->editor(), number);
        return w;
    }

  private Q_SLOTS:
    // The PDF of the record: as many pages as laid out, each numbered of the whole, the
    // scores' captions on every page they run on, every score whole on one line once, the
    // fonts embedded.
    void personalRecordAsPdf() {
        // The date that the page text is checked against below. A named object, not a temporary,
        // so that it lasts to the end of the slot.
        const forms::FixedToday today(QDate(2026, 12, 25));
        auto w = OpenOn(kStudent);
        // The header and 200 scores. Without them the page checks below would say little.
        QCOMPARE(w->MSFlexGrid2->rows(), kScores + 1);
        const forms::PrintDocument record = w->PersonalRecord();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        int pages = 0;
        {
            // The block ends the writer's life before the tools open the file. The page count is
            // needed afterwards, so it is declared outside.
            QPdfWriter writer(pdf);
            // Size, margins and resolution are set before pageCount, since the layout depends on
            // them.
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            writer.setResolution(300);
            // Counted on the same writer that prints, so both calls lay out for the same page.
            pages = record.pageCount(&writer);
            QVERIFY(record.print(&writer));
        }
        // With fewer than three pages there would be none between the first and the last, where
        // captions have to be repeated.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
        const auto count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        // Fails too when pdfinfo could not run, as Run then returns an empty text.
        QVERIFY(count.hasMatch());
        QCOMPARE(count.captured(1).toInt(), pages);

        // pdffonts: two heading lines, then one line per font with "emb" as its fifth word
        // from the end (emb sub uni object ID).
        const QStringList fonts = Run(QStringLiteral("pdffonts"), {pdf})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .mid(2);
        // An empty list would let the loop over the fonts pass without checking one.
        QVERIFY(!fonts.isEmpty());
        // The Song face the program maps "宋体" to, not a fallback.
        QVERIFY2(fonts.join(QLatin1Char('\n'))
                     .contains(QRegularExpression(QStringLiteral("UMing|SerifCJK"))),
                 qPrintable(fonts.join(QLatin1Char('\n'))));
        for (const QString& font : fonts) {
            const QStringList words = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Counted from the end because the type of a font can itself contain a blank, as in
            // "CID TrueType". With nine words, the embedding flag is the one at index 4.
            QVERIFY2(words.size() >= 5 && words.at(words.size() - 5) == QLatin1String("yes"),
                     qPrintable(font));
        }

        QStringList scoreLines;  // the lines of the score rows, in page order
        // The three digits keep the caption 考试课程 from counting as a score row.
        const QRegularExpression scoreRow(QStringLiteral("课程\\d{3}"));
        // Reads one page at a time, with -f and -l set to the same number, because captions and
        // page numbers are checked for each page. The -layout option keeps the cells of a row on
        // one line, which the score check relies on.
        for (int page = 1; page <= pages; ++page) {
            const QString text =
                Run(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                     QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
            QVERIFY(text.contains(QStringLiteral("学生个人记录")));
            QVERIFY(text.contains(QStringLiteral("2026-12-25")));
            // Blanks are allowed between the parts, as the text extraction may put some there. On
            // page 2 of 7 the text has to hold 第2页/共7页 in this loose form.
            const QRegularExpression number(
                QStringLiteral("第\\s*%1\\s*页\\s*/\\s*共\\s*%2\\s*页").arg(page).arg(pages));
            QVERIFY2(number.match(text).hasMatch(), qPrintable(text.right(200)));
            if (page == 1) {
                QVERIFY(text.contains(QStringLiteral("张三")));
                QVERIFY(text.contains(QStringLiteral("0551-62901234")));
            }
            // A page holding nothing but rewards needs no score captions, so the caption is
            // demanded only where a score row was found.
            bool scoresHere = false;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                if (!scoreRow.match(line).hasMatch()) continue;
                scoreLines << line;
                scoresHere = true;
            }
            if (scoresHere) QVERIFY2(text.contains(QStringLiteral("考试分数")), qPrintable(text));
            // The penalty is in the second table, which follows the scores, so it has to be on the
            // last page.
            if (page == pages) QVERIFY(text.contains(QStringLiteral("警告处分")));
        }
        // Every score once, on the line of its course, in the grid's order.
        QCOMPARE(scoreLines.size(), kScores);
        for (int row = 1; row <= kScores; ++row) {
            const QString course = w->MSFlexGrid2->textMatrix(row, 4);
            const QString score = w->MSFlexGrid2->textMatrix(row, 5);
            const QStringList words =
                scoreLines.at(row - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The score is the last column, so it has to be the last word of the line. The line
            // with 课程003, for example, has to end in 10.
            QVERIFY2(words.contains(course) && words.last() == score,
                     qPrintable(scoreLines.at(row - 1)));
        }
    }

    // The record prints from the register panel's context menu and with Ctrl+P, and only
    // while the panel shows a student.
    void recordMenuAndShortcut() {
        // Created before anything is printed: the documents land in its list, and no preview
        // dialog has to be answered.
        forms::PreviewRecorder previews;
        auto w = OpenOn(kStudent);
        // The event goes to a box in the register panel, not to the panel itself, so the menu has
        // to be reachable from there.
        QMenu* menu = OpenContextMenu(w->Text1[2]->editor(), QContextMenuEvent::Mouse,
                                      QStringLiteral("recordMenu"));
        QVERIFY(menu);
        QCOMPARE(ActionTexts(menu), QStringList{QStringLiteral("打印个人记录...")});
        Choose(menu, QStringLiteral("printRecord"));
        QCOMPARE(previews.documents().size(), std::size_t(1));
        // Pressed in the number box, outside the entry's own boxes, so the shortcut is not tied to
        // where the menu opens.
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_P, Qt::ControlModifier);
        fixture::Settle();
        QCOMPARE(previews.documents().size(), std::size_t(2));
        for (const forms::PrintDocument& document : previews.documents()) {
            QCOMPARE(document.title(), QStringLiteral("学生个人记录"));
            // Scores come first, then rewards. The header is not counted among the rows, so they
            // hold 200 and 2.
            QCOMPARE(document.tables().size(), std::size_t(2));
            QCOMPARE(document.tables()[0].rows.size(), qsizetype(kScores));
            QCOMPARE(document.tables()[1].rows.size(), qsizetype(2));
        }

        // No student has this number, so the panel goes away, and with it the right to print.
        w->Text1[0]->setText(QStringLiteral("2006019999"));
        QVERIFY(w->Picture1->isHidden());
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_P, Qt::ControlModifier);
        fixture::Settle();
        // The event is delivered straight to the editor even though the panel is hidden, so it is
        // the screen that has to decline the menu.
        QVERIFY(!OpenContextMenu(w->Text1[2]->editor(), QContextMenuEvent::Mouse,
                                 QStringLiteral("recordMenu")));
        // Still the two documents from before: neither the shortcut nor the menu added one.
        QCOMPARE(previews.documents().size(), std::size_t(2));
        QVERIFY(recorder_->entries().isEmpty());
    }

    void gridMenuExports_data() {
        QTest::addColumn<forms::GridFile>("kind");
        QTest::addColumn<QContextMenuEvent::Reason>("reason");
        // Two rows cover both file kinds and both ways of opening the menu, one of each in a row,
        // not the four combinations.
        QTest::newRow("excel, right click") << forms::GridFile::Excel << QContextMenuEvent::Mouse;
        QTest::newRow("csv, Menu key") << forms::GridFile::Csv << QContextMenuEvent::Keyboard;
    }

    // The grid's menu writes what the grid shows, under the name proposed from the window's
    // caption and the date, and says how many rows went.
    void gridMenuExports() {
        QFETCH(forms::GridFile, kind);
        QFETCH(QContextMenuEvent::Reason, reason);
        const bool excel = kind == forms::GridFile::Excel;
        auto w = OpenOn(kStudent);
        QTemporaryDir dir;
        const QString file =
            dir.filePath(excel ? QStringLiteral("成绩.xlsx") : QStringLiteral("成绩.csv"));
        // The reply to the file question that the menu item will raise.
        answers_->save(file);
        const forms::FixedToday today(QDate(2026, 12, 25));
        // A right click reaches the viewport, the child widget that lies under the mouse, while
        // the Menu key goes to the grid itself, which has the focus. The menu has to open from
        // both.
        QWidget* target = reason == QContextMenuEvent::Mouse
                              ? w->MSFlexGrid2->viewport()
                              : static_cast<QWidget*>(w->MSFlexGrid2);
        QMenu* menu = OpenContextMenu(target, reason, QStringLiteral("gridMenu"));
        QVERIFY(menu);
        QCOMPARE(ActionTexts(menu),
                 (QStringList{QStringLiteral("导出为 Excel 文件..."),
                              QStringLiteral("导出为 CSV 文件..."), QStringLiteral("打印...")}));
        Choose(menu, excel ? QStringLiteral("exportExcel") : QStringLiteral("exportCsv"));

        const QString date = QStringLiteral("20261225");
        QCOMPARE(answers_->fileQuestions().size(), qsizetype(1));
        const forms::FileQuestion& asked = answers_->fileQuestions().first();
        QCOMPARE(asked.mode, forms::FileMode::Save);
        // The window's caption 个人信息->查  询 loses the > and the two blanks, and the fixed date is
        // added: 个人信息-查询_20261225.xlsx for the workbook.
        QCOMPARE(asked.proposed,
                 QStringLiteral("个人信息-查询_%1.%2")
                     .arg(date, excel ? QStringLiteral("xlsx") : QStringLiteral("csv")));
        QCOMPARE(asked.filter, excel ? QStringLiteral("Excel 文件 (*.xlsx)")
                                     : QStringLiteral("CSV 文件 (*.csv)"));
        // The number is that of the data rows, 200, without the header that is also written.
        // Comparing the whole list shows that this was the one message. The path is put in last,
        // so that a percent sign in it is not taken for a placeholder.
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{fixture::Msg(QStringLiteral("已导出 %1 行到 %2")
                                                    .arg(kScores)
                                                    .arg(QDir::toNativeSeparators(file)),
                                                QStringLiteral("提示"))});
        const QList<QStringList> written =
            excel ? readback::ReadXlsx(file).rows : readback::ReadCsv(file).rows;
        const QList<QStringList> shown = Shown(*w->MSFlexGrid2);
        // Checked against literal captions, so that the comparison with the file does not rest on
        // Shown alone.
        QCOMPARE(shown.first(),
                 (QStringList{QStringLiteral("考试期号"), QStringLiteral("学生班号"),
                              QStringLiteral("考试课程"), QStringLiteral("考试分数")}));
        // Header included, hidden columns left out: the row's key and the student number do not
        // reach the file.
        QCOMPARE(written, shown);
        // Unlike the file name, the sheet's name keeps the caption as it is.
        if (excel) QCOMPARE(readback::ReadXlsx(file).sheetName, QStringLiteral("个人信息->查  询"));
        // In the workbook the scores are numbers a spreadsheet sums; the rest stays text.
        if (excel) {
            const QString text = QStringLiteral("inlineStr");
            // Skips the header, whose cells are texts throughout. A cell without a type is a
            // number in this format, hence the empty string for the score.
            for (const QStringList& types : readback::ReadXlsx(file).types.mid(1))
                QCOMPARE(types, (QStringList{text, text, text, QString()}));
        }
    }

    // A write that fails warns and claims no success; nothing is left.
    void gridMenuFailedExport() {
        auto w = OpenOn(kStudent);
        QTemporaryDir dir;
        // The folder "gone" is never created, so opening the file for writing fails.
        const QString file = dir.filePath(QStringLiteral("gone/成绩.csv"));
        answers_->save(file);
        // Uses the rewards grid, while the successful exports use the scores grid.
        QMenu* menu = OpenContextMenu(w->MSFlexGrid1->viewport(), QContextMenuEvent::Mouse,
                                      QStringLiteral("gridMenu"));
        QVERIFY(menu);
        Choose(menu, QStringLiteral("exportCsv"));
        // One message and no more, so no report of success follows the warning.
        QCOMPARE(recorder_->entries().size(), qsizetype(1));
        const auto& warning = recorder_->entries().first();
        QVERIFY2(warning.text.startsWith(QStringLiteral("无法写入文件 ")),
                 qPrintable(warning.text));
        QCOMPARE(warning.title, QStringLiteral("警告"));
        QCOMPARE(warning.icon, forms::MsgIcon::Warning);
        // Neither the missing folder nor a half-written file has appeared.
        QVERIFY(readback::FolderEntries(dir.path()).isEmpty());
    }

    // "打印..." previews the grid as shown, under the window's caption without its tab.
    void gridMenuPrints() {
        forms::PreviewRecorder previews;
        auto w = OpenOn(kStudent);
        QMenu* menu = OpenContextMenu(w->MSFlexGrid1->viewport(), QContextMenuEvent::Mouse,
                                      QStringLiteral("gridMenu"));
        QVERIFY(menu);
        Choose(menu, QStringLiteral("printGrid"));
        QCOMPARE(previews.documents().size(), std::size_t(1));
        const forms::PrintDocument& document = previews.documents().front();
        // The caption is cut at the arrow: 个人信息->查  询 becomes 个人信息.
        QCOMPARE(document.title(), QStringLiteral("个人信息"));
        QCOMPARE(document.tables().size(), std::size_t(1));
        const forms::PrintTable& table = document.tables().front();
        const QList<QStringList> shown = Shown(*w->MSFlexGrid1);
        // The header row goes into the captions and not into the rows, so it is compared on its
        // own.
        QCOMPARE(table.captions, shown.first());
        QCOMPARE(table.rows, shown.mid(1));
        // Both rewards are there, which rules out that two empty lists were compared above.
        QCOMPARE(table.rows.size(), qsizetype(2));
    }

    // From the preview, "保存为 PDF..." asks as the exports do (the caption without the
    // characters a file name cannot hold, the date) and writes a file only its owner reads,
    // its pages titled with the window's name alone.
    void printingToAPdfFile() {
        const forms::FixedToday today(QDate(2026, 12, 25));
        auto w = OpenOn(kStudent);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("成绩.pdf"));
        answers_->save(dir.filePath(QStringLiteral("成绩")));  // the suffix is added
        QString shownTitle;
        // Runs when the preview opens, inside the Choose call below. Variables caught by reference
        // are still alive then. A failed check in here leaves only the lambda.
        answers_->answer(QStringLiteral("printPreview"), [&shownTitle](QDialog& preview) {
            shownTitle = preview.windowTitle();
            auto* tools = preview.findChild<QToolBar*>();
            QVERIFY(tools);
            auto* save = preview.findChild<QAction*>(QStringLiteral("pdfButton"));
            QVERIFY(save);
            // An action has no surface to click, so the toolbar is asked for the button that
            // stands for it.
            fixture::Click(tools->widgetForAction(save));
            auto* close = preview.findChild<QAction*>(QStringLiteral("closeButton"));
            QVERIFY(close);
            // Closing the preview is what lets Choose return.
            fixture::Click(tools->widgetForAction(close));
        });
        QMenu* menu = OpenContextMenu(w->MSFlexGrid2->viewport(), QContextMenuEvent::Mouse,
                                      QStringLiteral("gridMenu"));
        QVERIFY(menu);
        Choose(menu, QStringLiteral("printGrid"));

        // Saving from the preview raised no printer dialog.
        QCOMPARE(answers_->dialogs(), QStringList{QStringLiteral("printPreview")});
        QCOMPARE(shownTitle, QStringLiteral("个人信息"));
        QCOMPARE(answers_->fileQuestions().size(), qsizetype(1));
        const forms::FileQuestion& asked = answers_->fileQuestions().first();
        QCOMPARE(asked.mode, forms::FileMode::Save);
        QCOMPARE(asked.title, QStringLiteral("保存为 PDF 文件"));
        QCOMPARE(asked.proposed, QStringLiteral("个人信息-查询_20261225.pdf"));
        QCOMPARE(asked.filter, QStringLiteral("PDF 文件 (*.pdf)"));
        // The path reported has the suffix that the reply lacked, so the user is told the real
        // name.
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{
                     fixture::Msg(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(pdf)),
                                  QStringLiteral("提示"))});
        // In Qt's flags one hex digit stands for the group and one for others, with 4 for read, 2
        // for write and 1 for execute; 0x0077 therefore covers all six.
        QCOMPARE(QFile::permissions(pdf) & 0x0077, QFileDevice::Permissions());  // group, others
        // A missing file has no permissions at all and would pass the line above, so the owner's
        // right is checked as well.
        QVERIFY(QFile::permissions(pdf) & QFileDevice::ReadOwner);
        // No file under the name without the suffix and no temporary file is left beside it.
        QCOMPARE(readback::FolderEntries(dir.path()), QStringList{QStringLiteral("成绩.pdf")});
        const QString text =
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-l"),
                                              QStringLiteral("1"), pdf, QStringLiteral("-")});
        // Title and date share the first line of the page.
        const QString title = text.trimmed().split(QLatin1Char('\n')).value(0);
        // The blank after the title shows that the caption ended there and the part after the
        // arrow was dropped.
        QVERIFY2(title.startsWith(QStringLiteral("个人信息 ")) && !title.contains(u'>'),
                 qPrintable(title));
        QVERIFY(title.contains(QStringLiteral("2026-12-25")));
        QVERIFY(text.contains(QStringLiteral("考试分数")));
    }

    // The preview's "打印..." offers the printers only: a file is written through
    // "保存为 PDF..." alone, owner-only. Cancelled, nothing is printed and the preview stays.
    void printingOffersNoFile() {
        auto w = OpenOn(kStudent);
        // Both flags start with the value opposite to the expected one, so a handler that never
        // runs makes the test fail.
        bool toFile = true;
        bool previewOpen = false;
        answers_->answer(QStringLiteral("printPreview"), [&](QDialog& preview) {
            auto* tools = preview.findChild<QToolBar*>();
            QVERIFY(tools);
            auto* print = preview.findChild<QAction*>(QStringLiteral("printButton"));
            QVERIFY(print);
            fixture::Click(tools->widgetForAction(print));
            // The click returns only after the printer dialog has been rejected by the other
            // handler, so this records whether the preview outlived the cancel.
            previewOpen = preview.isVisible();
            preview.reject();
        });
        // Answers the dialog that the click in the first handler opens. Both replies are
        // registered before printing starts, as PrintPersonalRecord returns only when the preview
        // is closed.
        answers_->answer(QStringLiteral("printDialog"), [&](QDialog& dialog) {
            toFile =
                static_cast<QPrintDialog&>(dialog).testOption(QAbstractPrintDialog::PrintToFile);
            dialog.reject();
        });
        w->PrintPersonalRecord();
        // The order shows that the printer dialog came out of the preview and not instead of it.
        QCOMPARE(answers_->dialogs(),
                 (QStringList{QStringLiteral("printPreview"), QStringLiteral("printDialog")}));
        QVERIFY(!toFile);
        QVERIFY(previewOpen);
        QVERIFY(answers_->fileQuestions().isEmpty());
        QVERIFY(recorder_->entries().isEmpty());
    }

    // A PDF that cannot be written warns, claims nothing and leaves nothing; a cancel says
    // nothing.
    void aPdfFileThatCannotBeWritten_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("no such folder") << false;
        QTest::newRow("cancelled") << true;
    }
    void aPdfFileThatCannotBeWritten() {
        QFETCH(bool, cancel);
        auto w = OpenOn(kStudent);
        QTemporaryDir dir;
        if (cancel)
            answers_->cancel();
        else
            answers_->save(dir.filePath(QStringLiteral("gone/成绩.pdf")));
        // Called directly, without a preview, so what is tested is the saving alone.
        forms::SaveAsPdf(w.get(), w->PersonalRecord());
        if (cancel) {
            QVERIFY(recorder_->entries().isEmpty());
        } else {
            QCOMPARE(recorder_->entries().size(), qsizetype(1));
            const auto& warning = recorder_->entries().first();
            QVERIFY2(warning.text.startsWith(QStringLiteral("无法写入文件 ")),
                     qPrintable(warning.text));
            QCOMPARE(warning.title, QStringLiteral("警告"));
        }
        // Holds for both rows: a cancel creates nothing, and a failed write leaves nothing behind.
        QVERIFY(readback::FolderEntries(dir.path()).isEmpty());
    }
};

QTEST_MAIN(TestFrmsumiPrint)
#include "test_frmsumi_print.moc"
