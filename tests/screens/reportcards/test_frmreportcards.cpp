// The report cards' window, opened from the teaching menu of the real main window, on the
// school of fixture/cardschool.h: the preview's pages and the PDF file read back by poppler.

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPdfWriter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/main/frmMain.h"
#include "fixture/cardschool.h"
#include "fixture/gui.h"
#include "fixture/pdftext.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/printing.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/reportcards/frmreportcards.h"

using fixture::Find;
using fixture::Messages;
using fixture::Msg;
using fixture::Pick;
using screens::frmreportcards;

namespace {

// The title half of each expected message; a right text under another title fails the comparison.
const QString kHint = "提示";

// The pages the preview was given, painted into a PDF file and read back.
QStringList PreviewText(const forms::PaintedPages& pages, const QString& file) {
    {
        // The writer goes out of scope before SqueezedPages opens the file, so what is read is a
        // finished PDF.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // A failed print gives an empty list, which then fails the caller's page count before a
        // page is indexed.
        if (!pages.print(&writer)) return {};
    }
    return fixture::SqueezedPages(file);
}

}  // namespace

// Sets the period, the class and sometimes a student number in the window, clicks a button, and
// checks what came out: messages in recorder_, file and dialog questions in answers_, painted
// pages through PreviewText or the saved PDF. SetUp puts the settings and the date in a known
// state, since both reach the printed cards or the proposed file name; settingsDialog changes the
// stored settings itself.
class TestReportCards : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        fixture::FillCardSchool(*db_);
        QSettings().remove("SchoolName");
        // settingsDialog stores both keys, so without these removals its school's name and caption
        // would turn up in the tests that expect neither.
        QSettings().remove("CardRemarkCaption");
        // Holds the date still, so that the proposed file name ending in _20241120 does not depend
        // on the day the tests run.
        today_ = std::make_unique<forms::FixedToday>(
            QDate::fromString(fixture::kCardTermDay, Qt::ISODate));
        QVERIFY(dir_.isValid());
    }
    // Ends the fixed date with the test. Left to the assignment in SetUp, the old object would go
    // only after the new one was built, and two would exist for a moment.
    void TearDown() override { today_.reset(); }

    // A pointer, so that the fixed date can start in SetUp and end in TearDown while the test
    // object lives on.
    std::unique_ptr<forms::FixedToday> today_;
    QTemporaryDir dir_;

  private Q_SLOTS:
    // From the teaching menu, once; the class's cards in the preview, a page a student in
    // number order with the ranks of the sheet and the term's rewards.
    void theTeachMenuOpensTheWindowAndPreviews() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        auto* item = Find<QAction>(&main, "reportCardMenu");
        QCOMPARE(item->text(), "打印成绩单...");
        QVERIFY(Find<QMenu>(&main, "teachMenu")->actions().contains(item));
        item->trigger();
        // The second trigger has to come back to the window already open: two triggers, one window
        // in the list.
        item->trigger();
        const QList<frmreportcards*> windows = fixture::WindowsOf<frmreportcards>(main.Workspace());
        QCOMPARE(windows.size(), 1);
        frmreportcards* window = windows.first();
        QCOMPARE(window->objectName(), "frmreportcards");
        QCOMPARE(fixture::ListItems(*window->cboPeriod).last(), "2024上");
        // Compares the whole list, so an extra class or another order fails too.
        QCOMPARE(fixture::ListItems(*window->cboClass),
                 QStringList({"C1 一班", "C2 二班", "C3 三班"}));
        // Pick's result is checked so that a missing item stops the test here, not later as a
        // puzzling page.
        QVERIFY(Pick(window->cboPeriod, "2024上"));
        QVERIFY(Pick(window->cboClass, "C1 一班"));
        forms::PreviewRecorder previews;
        QTest::mouseClick(window->cmdPreview, Qt::LeftButton);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(previews.paintedPages().size(), size_t(1));
        QCOMPARE(previews.paintedPages().front().title, "成绩单 C1 2024上");
        const QStringList pages =
            PreviewText(previews.paintedPages().front(), dir_.filePath("preview.pdf"));
        // Five cards although the ranks are out of 4: the cards and the ranked students are
        // counted separately.
        QCOMPARE(pages.size(), 5);
        // The entry of 2025-01-15 belongs to the term and is printed; 记过, dated 2024-03-01 on the
        // register card of the same student, has to stay off.
        QVERIFY2(pages[0].contains("学号：1001") && pages[0].contains("班级名次：1 / 4") &&
                     pages[0].contains("2025-01-15 优秀干部") && !pages[0].contains("记过"),
                 qPrintable(pages[0]));
        // Index 3 is the fourth card, hence 4 of 5 in the whole job, while its rank in the class
        // is 2: the cards follow the student numbers, not the ranks.
        QVERIFY2(pages[3].contains("学号：1004") && pages[3].contains("班级名次：2 / 4") &&
                     pages[3].contains("总第 4 页 / 共 5 页"),
                 qPrintable(pages[3]));
        // No school's name set: no line for it, the remark under its default caption.
        QVERIFY2(pages[0].startsWith("成绩单") && pages[0].contains("班主任评语："),
                 qPrintable(pages[0]));
        main.CloseScreens();
    }

    // One student's card saved as a PDF file readable by its owner only.
    void pdfOfOneStudent() {
        auto w = OpenWindow<frmreportcards>();
        QVERIFY(Pick(w->cboPeriod, "2024上"));
        QVERIFY(Pick(w->cboClass, "C1 一班"));
        // Narrows the chosen class to one card; the class stays picked, as this window refuses to
        // go on without one.
        fixture::TypeOver(w->txtStudent, "1004");
        const QString file = dir_.filePath("cards.pdf");
        // The answer to the file question has to be ready before the click that asks it.
        answers_->save(file);
        QTest::mouseClick(w->cmdPdf, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("已保存到 " + file, kHint)}));
        QCOMPARE(answers_->fileQuestions().size(), 1);
        // The proposal is the menu item's text without its dots, an underscore and the fixed date
        // as yyyyMMdd. The answer given above replaces it, so the file is cards.pdf.
        QCOMPARE(answers_->fileQuestions().first().proposed, "打印成绩单_20241120.pdf");
        // Read and written by its owner, by nobody else.
        QCOMPARE(QFile::permissions(file) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QStringList pages = fixture::PdfPages(file);
        QCOMPARE(pages.size(), 1);
        const QString page = fixture::Squeezed(pages[0]);
        // The ranks still count the whole class and year, 2 of 4 and 3 of 5, though a single card
        // is printed; the page count does follow the print, 1 of 1.
        QVERIFY2(page.contains("姓名：赵四") && page.contains("班级名次：2 / 4") &&
                     page.contains("年级名次：3 / 5") && page.contains("第 1 页 / 共 1 页"),
                 qPrintable(page));
    }

    // Each row leaves out or spoils one choice and names the message for it. An empty column means
    // that the control is not touched.
    void refused_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("classItem");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("message");
        QTest::newRow("no period") << ""
                                   << "C1 一班"
                                   << ""
                                   << "请选择考试期号!";
        QTest::newRow("no class") << "2024上"
                                  << ""
                                  << ""
                                  << "请选择班级!";
        QTest::newRow("no such student") << "2024上"
                                         << "C1 一班"
                                         << "9999"
                                         << "本班没有学号为 9999 的学生!";
        // A number outside the chosen class gets the same wording as one that does not exist, so
        // the lookup is within the class.
        QTest::newRow("of another class") << "2024上"
                                          << "C1 一班"
                                          << "2001"
                                          << "本班没有学号为 2001 的学生!";
    }
    // What is missing is said, and nothing is previewed or asked for.
    void refused() {
        QFETCH(QString, period);
        QFETCH(QString, classItem);
        QFETCH(QString, student);
        QFETCH(QString, message);
        auto w = OpenWindow<frmreportcards>();
        // Skipped for an empty column, so the box keeps the state it opened in, which the window
        // has to treat as nothing chosen.
        if (!period.isEmpty()) QVERIFY(Pick(w->cboPeriod, period));
        if (!classItem.isEmpty()) QVERIFY(Pick(w->cboClass, classItem));
        if (!student.isEmpty()) fixture::TypeOver(w->txtStudent, student);
        forms::PreviewRecorder previews;
        QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
        QTest::mouseClick(w->cmdPdf, Qt::LeftButton);
        // One message for the preview click and one for the PDF click: both buttons make the same
        // checks.
        QCOMPARE(recorder_->entries(), (Messages{Msg(message, kHint), Msg(message, kHint)}));
        QVERIFY(previews.paintedPages().empty());
        // The refusal comes before the file question, so no name is asked for a PDF that will not
        // be made.
        QVERIFY(answers_->fileQuestions().isEmpty());
    }

    // The school's name and the remark caption, set in the window's dialog, kept in the
    // settings and printed on the next cards; a cancel keeps what was set.
    void settingsDialog() {
        auto w = OpenWindow<frmreportcards>();
        // Registered under the dialog's object name before the click, as the dialog is opened and
        // answered during it.
        answers_->answer("dlgCardSettings", [](QDialog& dialog) {
            QCOMPARE(Find<QLineEdit>(&dialog, "txtRemarkCaption")->text(), "班主任评语");
            // The spaces around the name are there to be trimmed: the settings are expected to
            // hold 第一中学 alone.
            Find<QLineEdit>(&dialog, "txtSchoolName")->setText("  第一中学 ");
            Find<QLineEdit>(&dialog, "txtRemarkCaption")->setText("评语及签名");
            Find<QPushButton>(&dialog, "cmdOK")->click();
        });
        QTest::mouseClick(w->cmdSettings, Qt::LeftButton);
        QCOMPARE(QSettings().value("SchoolName").toString(), "第一中学");
        QCOMPARE(QSettings().value("CardRemarkCaption").toString(), "评语及签名");
        // The second opening has to show the stored name; another is then typed and cancelled, so
        // the value read afterwards tells whether Cancel wrote anything.
        answers_->answer("dlgCardSettings", [](QDialog& dialog) {
            QCOMPARE(Find<QLineEdit>(&dialog, "txtSchoolName")->text(), "第一中学");
            Find<QLineEdit>(&dialog, "txtSchoolName")->setText("别的学校");
            Find<QPushButton>(&dialog, "cmdCancel")->click();
        });
        QTest::mouseClick(w->cmdSettings, Qt::LeftButton);
        QCOMPARE(QSettings().value("SchoolName").toString(), "第一中学");

        QVERIFY(Pick(w->cboPeriod, "2024上"));
        QVERIFY(Pick(w->cboClass, "C1 一班"));
        fixture::TypeOver(w->txtStudent, "1001");
        forms::PreviewRecorder previews;
        QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
        QCOMPARE(previews.paintedPages().size(), size_t(1));
        const QStringList pages =
            PreviewText(previews.paintedPages().front(), dir_.filePath("set.pdf"));
        QCOMPARE(pages.size(), 1);
        // The name is printed ahead of the title, and the caption gets its colon in print: 评语及签名
        // is stored, 评语及签名： is on the card.
        QVERIFY2(pages[0].startsWith("第一中学 成绩单") && pages[0].contains("评语及签名："),
                 qPrintable(pages[0]));
        // Two entries show that the dialog really opened for both clicks, and that nothing else
        // asked for an answer.
        QCOMPARE(answers_->dialogs(), QStringList({"dlgCardSettings", "dlgCardSettings"}));
    }
};

// Supplies main and the application object for the widgets; the moc file below belongs to the
// Q_OBJECT class defined above.
QTEST_MAIN(TestReportCards)
#include "test_frmreportcards.moc"
