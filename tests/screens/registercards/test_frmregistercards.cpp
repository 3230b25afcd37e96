// The register cards' window, opened from the teaching menu of the real main window, on the
// school of fixture/cardschool.h: the preview's pages and the PDF file read back by poppler.

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QPdfWriter>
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
#include "screens/registercards/frmregistercards.h"

using fixture::Find;
using fixture::Messages;
using fixture::Msg;
using screens::frmregistercards;

namespace {

// Goes with the expected text into Msg, so the message checks cover the title as well as the
// wording.
const QString kHint = "提示";

}  // namespace

// Drives the window through its own controls: a test picks a class or types a student number,
// clicks Preview or PDF, then compares the messages in recorder_ and the text of the pages. db_,
// recorder_ and answers_ come from fixture::ScreenTest.
class TestRegisterCards : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        fixture::FillCardSchool(*db_);
        // QSettings lives outside the test database, so a school's name stored by an earlier run
        // would otherwise still be there.
        QSettings().remove("SchoolName");
        QVERIFY(dir_.isValid());
    }

    // Shared by the tests of the class and deleted with its contents when the object goes; the
    // tests write to different names in it.
    QTemporaryDir dir_;

  private Q_SLOTS:
    // A class's cards from the teaching menu: the long one runs on to a second page with
    // its head and "续", each card counting its own pages.
    void theTeachMenuOpensTheWindowAndPreviews() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        auto* item = Find<QAction>(&main, "registerCardMenu");
        QCOMPARE(item->text(), "打印学籍卡...");
        QVERIFY(Find<QMenu>(&main, "teachMenu")->actions().contains(item));
        item->trigger();
        // value(0) gives a null pointer for an empty list, so a window that did not open fails the
        // next check instead of crashing.
        frmregistercards* window = fixture::WindowsOf<frmregistercards>(main.Workspace()).value(0);
        QVERIFY(window);
        QCOMPARE(window->objectName(), "frmregistercards");
        window->cboClass->setListIndex(window->cboClass->findText("C1 一班"));
        // Has to exist before the click, since the pages painted during the click are read from it
        // afterwards.
        forms::PreviewRecorder previews;
        QTest::mouseClick(window->cmdPreview, Qt::LeftButton);
        QVERIFY(recorder_->entries().isEmpty());
        // One print job, not one page: the same job gives the six pages counted below.
        QCOMPARE(previews.paintedPages().size(), size_t(1));
        const QString file = dir_.filePath("preview.pdf");
        {
            // The inner block destroys the writer before the file is read back, so the PDF is
            // finished by then.
            QPdfWriter writer(file);
            QVERIFY(previews.paintedPages().front().print(&writer));
        }
        const QStringList pages = fixture::SqueezedPages(file);
        QCOMPARE(pages.size(), 6);
        QVERIFY2(pages[0].contains("家庭住址：北京市海淀区学院路 1 号") &&
                     pages[0].contains("第 1 页 / 共 2 页"),
                 qPrintable(pages[0]));
        // Two counts on one page: the second of the two pages of 1001's card, and the second of
        // the six in the whole job.
        QVERIFY2(pages[1].contains("学籍卡（续）") && pages[1].contains("学号：1001") &&
                     pages[1].contains("第 2 页 / 共 2 页") &&
                     pages[1].contains("总第 2 页 / 共 6 页"),
                 qPrintable(pages[1]));
        QVERIFY2(pages[5].contains("学号：1005") && pages[5].contains("总第 6 页 / 共 6 页"),
                 qPrintable(pages[5]));
        main.CloseScreens();
    }

    // A student number alone is that student's card, saved owner-only.
    void pdfOfOneStudentWithoutAClass() {
        auto w = OpenWindow<frmregistercards>();
        fixture::TypeOver(w->txtStudent, "1001");
        const QString file = dir_.filePath("card.pdf");
        // The file name is set before the click, because the click runs through to the saved
        // message.
        answers_->save(file);
        QTest::mouseClick(w->cmdPdf, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("已保存到 " + file, kHint)}));
        // Read and written by its owner, by nobody else.
        QCOMPARE(QFile::permissions(file) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QStringList pages = fixture::SqueezedPages(file);
        // The same two pages that 1001 takes in the class's preview; the marks and the 记过 entry
        // are looked for on the second.
        QCOMPARE(pages.size(), 2);
        QVERIFY2(pages[1].contains("2024上 C1 语文 90") && pages[1].contains("2024-03-01 记过"),
                 qPrintable(pages[1]));
    }

    // Qt Test runs refused once for each row here, matching the two functions by name; refused
    // fetches the columns by the names given here.
    void refused_data() {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing chosen") << ""
                                        << "请选择班级或输入学号!";
        QTest::newRow("no such student") << "9999"
                                         << "没有学号为 9999 的学生!";
    }
    void refused() {
        QFETCH(QString, student);
        QFETCH(QString, message);
        auto w = OpenWindow<frmregistercards>();
        // The row with no number types nothing, leaving the window as it opened with neither class
        // nor student.
        if (!student.isEmpty()) fixture::TypeOver(w->txtStudent, student);
        forms::PreviewRecorder previews;
        QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(message, kHint)}));
        QVERIFY(previews.paintedPages().empty());
    }
};

// Makes a main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRegisterCards)
#include "test_frmregistercards.moc"
