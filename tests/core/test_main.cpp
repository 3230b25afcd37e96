/*
 * Checks the main window: its menu, status bar, screens, guide, data menu and sign-out, and then
 * the welcome panel with its moving banner. Menu actions are found by object name and triggered,
 * and the workspace's subwindows show the effect. The real screens are replaced by ProbeScreens,
 * so most tests need no database, and Probe counts how often a screen was built. The banner tests
 * stop the panel's timer and call Tick themselves, which makes each position predictable.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "core/guide.h"
#include "core/main/dColor.h"
#include "core/main/frmMain.h"
#include "data/runquery.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/statusbar.h"
#include "forms/units.h"
#include "menu/screens.h"

namespace {

// Searches all top-level windows of the application, hidden ones included, and returns the first
// match. Null means that the window has been destroyed, which is what a test waits for after
// closing it.
QWidget* TopLevel(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name) return window;
    return nullptr;
}

// A stand-in screen: the main window only needs something to create.
class Probe : public forms::Form {
  public:
    Probe() {
        setObjectName("frmprobe");
        setClientSize(3000, 2000);
        ++made;
    }
    // Shared by all instances and never lowered when one is destroyed, so it tells how many were
    // built, not how many are open. init sets it back to 0 for each test.
    static inline int made = 0;
};

// The program's own list of screens, so the menu under test is the program's menu, with the
// classes item making a stand-in and every other screen left unbuilt.
core::ScreenList ProbeScreens() {
    core::ScreenList screens = menu::Screens();
    for (core::ScreenEntry& entry : screens) {
        // With a null create the entry keeps its place in the menu, but its command opens nothing;
        // helpAndUnbuiltScreensDoNothing relies on this.
        entry.create = nullptr;
        if (entry.menuName == "claiMenu") entry.create = [] { return new Probe; };
    }
    return screens;
}

QAction* MenuItem(core::frmMain& main, const QString& name) {
    return fixture::Find<QAction>(&main, name);
}

}  // namespace

class TestMain : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() { Probe::made = 0; }
    void cleanup() { fixture::CloseAllWindows(); }

    void frameMenuAndStatusBar() {
        core::frmMain main(ProbeScreens());
        QCOMPARE(main.windowTitle(), "Quillon");
        QStringList captions;
        for (QAction* action : main.menuBar()->actions()) captions << action->text();
        // Eight entries when no commands are passed to the window; the data menu is a ninth that
        // appears only with them.
        QCOMPARE(captions,
                 (QStringList{"用户信息管理", "班级信息管理", "学籍信息管理", "课程信息管理",
                              "成绩信息管理", "奖惩信息管理", "个人信息查询", "帮助"}));
        // The entry in the bar is itself the command: its action carries the name under which
        // OpenScreen finds the screen.
        QCOMPARE(main.menuBar()->actions().at(1)->objectName(), "claiMenu");
        QCOMPARE(main.sbStatusBar->panelText(), "Status");
        QCOMPARE(main.statusBar(), main.sbStatusBar);
    }

    // The status bar names the database the desk is on, and says while the last statement
    // could not reach it that the windows show no real answer; a statement that reaches it
    // again takes that back.
    void theStatusBarTellsWhichDatabaseAndWhetherItAnswers() {
        // Stands before the main window, so the database is already chosen when the status bar
        // reads its name.
        fixture::TempDatabase db;
        core::frmMain main(ProbeScreens());
        main.show();
        auto* name = fixture::Find<QLabel>(&main, "databaseName");
        auto* state = fixture::Find<QLabel>(&main, "databaseState");
        QCOMPARE(name->text(), "数据库文件: " + QDir::toNativeSeparators(db.file()));
        QVERIFY(name->isVisible());
        QVERIFY(!state->isVisible());
        QString status;
        // Moving the file away makes the database unreachable, but the warning comes only with the
        // next statement, so a query has to follow before the label is checked.
        QVERIFY(QFile::rename(db.file(), db.file() + ".away"));
        QVERIFY(!data::RunQuery("select * from class_Form", {}, status));
        QVERIFY(state->isVisible());
        QCOMPARE(state->text(), "无法访问数据库，窗口中显示的不是实际记录");
        QVERIFY(QFile::rename(db.file() + ".away", db.file()));
        // The query that succeeds hides the warning; putting the file back would not do so by
        // itself.
        QVERIFY(data::RunQuery("select * from class_Form", {}, status));
        QVERIFY(!state->isVisible());
        // A statement that fails on its own (no such table) says nothing of the database.
        QVERIFY(!data::RunQuery("select * from nothing_Form", {}, status));
        QVERIFY(!state->isVisible());
    }

    void aScreenOpensOnceAndComesToTheFront() {
        core::frmMain main(ProbeScreens());
        QVERIFY(fixture::ShowActive(&main));
        // The second trigger must find the open screen and bring it forward: made stays at 1 and
        // the subwindows stay at two.
        MenuItem(main, "claiMenu")->trigger();
        MenuItem(main, "claiMenu")->trigger();
        QCOMPARE(Probe::made, 1);
        QCOMPARE(main.Workspace()->subWindowList().size(), 2);  // the welcome panel and the screen
        QCOMPARE(main.Workspace()->activeSubWindow(), main.OpenScreen("claiMenu"));
        // The welcome panel lies behind the screen.
        QCOMPARE(main.Workspace()->subWindowList(QMdiArea::StackingOrder).first(),
                 main.WelcomeWindow());
        // Closed, it is made afresh by the next menu command.
        main.OpenScreen("claiMenu")->close();
        // A closed window may be destroyed only when later events run, so the test waits until
        // OpenScreen no longer finds it.
        QTRY_VERIFY(!main.OpenScreen("claiMenu"));
        MenuItem(main, "claiMenu")->trigger();
        QCOMPARE(Probe::made, 2);
    }

    void helpAndUnbuiltScreensDoNothing() {
        core::frmMain main(ProbeScreens());
        MenuItem(main, "help")->trigger();
        MenuItem(main, "cusiMenu")->trigger();
        // The one window is the welcome panel.
        QCOMPARE(main.Workspace()->subWindowList().size(), 1);
    }

    // F1 shows the office guide in a window of the program's own, every picture it names read
    // from beside it; a second F1 brings back the same window. The help item stays silent.
    void f1ShowsTheGuideWithItsPictures() {
        core::frmMain main(ProbeScreens());
        QVERIFY(fixture::ShowActive(&main));
        QTest::keyClick(&main, Qt::Key_F1);
        QWidget* guide = TopLevel("frmGuide");
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
        QCOMPARE(guide->windowTitle(), "Quillon 使用指南");
        auto* browser = guide->findChild<QTextBrowser*>("Guide");
        QVERIFY(browser);
        QVERIFY2(browser->toPlainText().contains("第一次使用"),
                 qPrintable(browser->source().toString()));
        QStringList pictures;
        // Walks the document block by block and fragment by fragment: a picture is a fragment
        // whose character format is an image format, and its name is the path as the guide writes
        // it.
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    pictures << it.fragment().charFormat().toImageFormat().name();
        // Without this check a guide that lost all its pictures would pass, since the loop below
        // would have nothing to test.
        QVERIFY(!pictures.isEmpty());
        for (const QString& picture : pictures) {
            const QVariant image =
                browser->loadResource(QTextDocument::ImageResource, QUrl(picture));
            // loadResource may hand back a finished image or the raw bytes of the file, so either
            // form counts as loaded.
            QVERIFY2(!qvariant_cast<QImage>(image).isNull() ||
                         !QImage::fromData(image.toByteArray()).isNull(),
                     qPrintable(picture));
        }
        guide->close();
        // Waits until the first guide is destroyed; otherwise the search after the next F1 could
        // find the old window.
        QTRY_VERIFY(!TopLevel("frmGuide"));
        QVERIFY(fixture::ShowActive(&main));
        QTest::keyClick(&main, Qt::Key_F1);
        QWidget* again = TopLevel("frmGuide");
        QVERIFY(again);
        // The guide stays open and the main window is made active again, so that the third F1 is
        // pressed in the main window while a guide exists.
        QVERIFY(fixture::ShowActive(&main));
        QTest::keyClick(&main, Qt::Key_F1);
        QList<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "frmGuide" && window->isVisible()) shown << window;
        // Exactly one visible guide, and the same object as before: F1 reuses an open window and
        // makes a new one only after a close.
        QCOMPARE(shown, QList<QWidget*>{again});
    }

    // An installed program finds the guide where the package puts it, beside bin/; one that
    // is not installed reads the copy in its sources.
    void theGuideIsFoundInstalledOrInTheSources() {
        QTemporaryDir prefix;
        const QString installed = prefix.path() + "/share/doc/quillon/guide/zh_CN.md";
        // Only bin/ exists at first, so the installed guide is missing and the copy in the sources
        // is chosen.
        QVERIFY(QDir().mkpath(prefix.path() + "/bin"));
        QCOMPARE(core::GuideFile(prefix.path() + "/bin"),
                 QDir::cleanPath(QStringLiteral(QUILLON_SOURCE_DIR "/docs/guide/zh_CN.md")));
        QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
        QFile file(installed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file stays empty: its existence alone decides which path GuideFile returns.
        file.close();
        QCOMPARE(core::GuideFile(prefix.path() + "/bin"), installed);
    }

    void dataMenuStandsBeforeHelpAndRunsItsCommands() {
        int ran = 0;
        // Each command is an object name, a caption and a function that receives the main window.
        // The first captures ran by reference, so ran must outlive the window that keeps the
        // commands.
        core::CommandList commands = {
            {"probeCommand", "试验...", [&ran](core::frmMain&) { ++ran; }},
            {"closeCommand", "关闭", [](core::frmMain& main) { main.CloseScreens(); }},
        };
        core::frmMain main(ProbeScreens(), commands);
        QVERIFY(fixture::ShowActive(&main));
        const QList<QAction*> top = main.menuBar()->actions();
        // The eight entries of the plain menu plus the data menu, which takes index 7 and moves
        // the help to index 8.
        QCOMPARE(top.size(), 9);
        QCOMPARE(top.at(7)->text(), "数据");
        QCOMPARE(top.at(7)->objectName(), "dataMenu");
        QCOMPARE(top.at(8)->text(), "帮助");
        QStringList items;
        for (QAction* action : top.at(7)->menu()->actions()) items << action->text();
        QCOMPARE(items, (QStringList{"试验...", "关闭"}));

        MenuItem(main, "probeCommand")->trigger();
        QCOMPARE(ran, 1);
        // A command may close every open screen; the menu then makes them afresh.
        MenuItem(main, "claiMenu")->trigger();
        QVERIFY(main.OpenScreen("claiMenu"));
        MenuItem(main, "closeCommand")->trigger();
        // CloseScreens spares the welcome panel, which is the one subwindow left.
        QTRY_COMPARE(main.Workspace()->subWindowList().size(), 1);
        QVERIFY(!main.OpenScreen("claiMenu"));
        MenuItem(main, "claiMenu")->trigger();
        QCOMPARE(Probe::made, 2);
    }

    void signingOutClosesTheMainWindow() {
        core::frmMain main(ProbeScreens());
        QVERIFY(fixture::ShowActive(&main));
        // The spy has to be connected before SignOut, or the signal would pass unseen.
        QSignalSpy spy(&main, &core::frmMain::signedOut);
        main.SignOut();
        QCOMPARE(spy.count(), 1);
        QVERIFY(main.SignedOut());
        QVERIFY(!main.isVisible());
    }

    // The panel gets the outer width less 180 and the outer height less 1100: 11880 by 7100 gives
    // 11700 by 6000. Where nothing would remain, as with a height of 1100, that side keeps its old
    // value. Each side is decided on its own, and 300 is still accepted.
    void welcomePanelSize_data() {
        QTest::addColumn<double>("outerWidth");
        QTest::addColumn<double>("outerHeight");
        QTest::addColumn<double>("panelWidth");
        QTest::addColumn<double>("panelHeight");
        QTest::newRow("both follow") << 11880.0 << 7100.0 << 11700.0 << 6000.0;
        QTest::newRow("height at 1100 keeps the height") << 6180.0 << 1100.0 << 6000.0 << 3090.0;
        QTest::newRow("height just over 1100") << 6180.0 << 1400.0 << 6000.0 << 300.0;
        QTest::newRow("width at 180 keeps the width") << 180.0 << 4100.0 << 4680.0 << 3000.0;
        QTest::newRow("width just over 180") << 480.0 << 4100.0 << 300.0 << 3000.0;
    }
    void welcomePanelSize() {
        QFETCH(double, outerWidth);
        QFETCH(double, outerHeight);
        QFETCH(double, panelWidth);
        QFETCH(double, panelHeight);
        core::frmMain main(ProbeScreens());
        // Sets the values the rows expect for a side that is kept: 4680 wide and 3090 high.
        main.WelcomePanel()->SetSizeTwips(4680, 3090);
        main.FitWelcomePanel(outerWidth, outerHeight);
        QCOMPARE(main.WelcomePanel()->WidthTwips(), panelWidth);
        QCOMPARE(main.WelcomePanel()->HeightTwips(), panelHeight);
    }

    void bannerCaption() {
        core::dColor panel;
        QCOMPARE(panel.Label1->text(),
                 "欢      迎      进      入      Q      u      i      l      l      o      n");
        // The panel lets mouse events through to whatever lies beneath it.
        QVERIFY(panel.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(panel.Timer1->interval(), 40);
        QVERIFY(panel.Timer1->isActive());
    }

    // The banner's left edge is the panel's width less the offset, and a tick adds 50 to the
    // offset. From 1380 the first tick gives 1430, and 4680 - 1430 = 3250; the second gives 3200.
    void firstTickStartsAtTheSmallPicture() {
        core::dColor panel;
        panel.Timer1->stop();
        QCOMPARE(panel.WidthTwips(), 4680.0);
        QCOMPARE(panel.BannerOffset(), 1380);
        panel.Tick();
        QCOMPARE(panel.BannerLeftTwips(), 3250.0);
        panel.Tick();
        QCOMPARE(panel.BannerLeftTwips(), 3200.0);
    }

    void bannerRestartsOnlyOnceItHasLeft() {
        core::dColor panel;
        panel.Timer1->stop();
        const double width = panel.BannerWidthTwips();
        QVERIFY(width > 4680);
        int ticks = 0;
        // The offset is 1380 before the first tick as well, so the ticks == 0 part is needed for
        // the loop to start at all.
        while (panel.BannerOffset() != 1380 || ticks == 0) {
            panel.Tick();
            ++ticks;
            // On the tick that restarts, the offset is already back at 1380 while the left edge
            // still shows the last position reached, so both can be compared after the same call.
            const bool restarted = panel.BannerOffset() == 1380;
            // It jumps back only after its right edge has passed the panel's left edge.
            QCOMPARE(restarted, panel.BannerLeftTwips() + width < 0);
            // Ends the test if the banner never restarts, instead of looping for ever.
            QVERIFY(ticks < 10000);
        }
        // The restart needs an offset greater than the banner's width plus 4680, reached in steps
        // of 50 from 1380. A width of 5000 would give 8300 / 50 = 166 ticks, where the right edge
        // stands exactly on 0, and so one more: 167.
        QCOMPARE(ticks, static_cast<int>((width + 4680 - 1380) / 50) + 1);
    }

    void bannerSitsAtTheBottom() {
        core::dColor panel;
        panel.show();
        panel.SetSizeTwips(6000, 4500);
        // The pictures follow the panel's size only once the resize has been handled, so the first
        // comparison waits; the two after it rely on that.
        QTRY_COMPARE(panel.Image1->size(), panel.size());
        QCOMPARE(panel.Image2->geometry().bottomRight(), panel.rect().bottomRight());
        // The caption keeps a gap of 100 twips, converted to pixels, above the panel's lower edge.
        QCOMPARE(panel.Label1->y() + panel.Label1->height() + forms::Twips(100), panel.height());
    }
};

QTEST_MAIN(TestMain)
#include "test_main.moc"
