// The find window through the real main window: Ctrl+F from anywhere, the students found as the
// text is typed, the count beside the best 200, and the keys to the personal record and to the
// change history.

#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "core/main/frmMain.h"
#include "fixture/enginedb.h"
#include "fixture/screentest.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/find/frmfind.h"
#include "screens/history/frmhist.h"
#include "screens/lookup/frmsumi.h"

using fixture::GridRows;
using screens::frmfind;

namespace {

// value(0) yields null when no such window is open, so callers can verify the result.
template <class Window>
Window* OpenOf(core::frmMain& main) {
    return fixture::WindowsOf<Window>(main.Workspace()).value(0);
}

// QTest sends keys to exactly the widget it is given. A box that hands its focus to an inner
// widget must therefore be addressed through that widget.
QWidget* Typing(forms::TextBox* box) { return box->focusProxy() ? box->focusProxy() : box; }

// The database is a parameter because one test fills a second database of its own. The fixed '139'
// comes back as the last column of the found grid.
void AddStudent(const fixture::TempDatabase& db, const QString& number, const QString& name,
                const QString& sex, const QString& classNo) {
    db.Exec(
        "insert into student_Form values (?, ?, ?, '2005-01-01', ?, '139', '2023-09-01', '', '')",
        {number, name, sex, classNo});
}

}  // namespace

// The students are chosen for their pinyin: three share the surname Zhang, two of those have the
// same full name in different classes, and 曾 is a surname read zeng. Each test builds its own main
// window over these rows.
class TestFindWindow : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        db_->Exec("insert into class_Form values ('C1', '软件一班', '王', '')");
        db_->Exec("insert into class_Form values ('C2', '软件二班', '李', '')");
        AddStudent(*db_, "2023001", "张三", "男", "C1");
        AddStudent(*db_, "2023002", "张小明", "男", "C1");
        AddStudent(*db_, "2023003", "张小明", "女", "C2");
        AddStudent(*db_, "2023004", "曾国强", "男", "C2");
    }

    // The main window with every menu, the find window opened by its key from inside the
    // personal record screen, its box ready for typing.
    frmfind* FindFromTheRecord(core::frmMain& main) {
        // Starting inside another screen shows that the key works wherever the focus is, not just
        // on the main window.
        fixture::Find<QAction>(&main, "sumiMenu")->trigger();
        auto* record = OpenOf<screens::frmsumi>(main);
        if (!record) return nullptr;
        QTest::keyClick(Typing(record->Text1[0]), Qt::Key_F, Qt::ControlModifier);
        frmfind* w = OpenOf<frmfind>(main);
        // The pinyin keys are written in the background, so waiting here keeps the results of
        // later typing from depending on timing. A null return means that one of the two windows
        // did not open.
        if (w) w->WaitForKeys();
        return w;
    }

  private Q_SLOTS:
    void ctrlFOpensItFromAnywhere() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        auto* item = fixture::Find<QAction>(&main, "findStudentMenu");
        QCOMPARE(item->text(), "查找学生...");
        QVERIFY(fixture::Find<QMenu>(&main, "teachMenu")->actions().contains(item));
        frmfind* w = FindFromTheRecord(main);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "查找学生");
        QCOMPARE(main.Workspace()->activeSubWindow()->widget(), w);
        // Focus may arrive only after further events, so the check is repeated for a while. Either
        // the box or its inner widget may hold it.
        QTRY_VERIFY(w->txtFind->hasFocus() || w->txtFind->focusProxy()->hasFocus());
        // Again from the find window itself: still the one window.
        QTest::keyClick(Typing(w->txtFind), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(fixture::WindowsOf<frmfind>(main.Workspace()).size(), 1);
    }

    void typingShowsTheStudentsFound() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmfind* w = FindFromTheRecord(main);
        QVERIFY(w);
        // The first letters of the syllables are enough: zxm fits both students named 张小明 but not
        // 张三, whose letters are zs.
        fixture::TypeOver(w->txtFind, "zxm");
        QCOMPARE(GridRows(*w->grdFound),
                 (QList<QStringList>{{"2023002", "张小明", "男", "C1 软件一班", "139"},
                                     {"2023003", "张小明", "女", "C2 软件二班", "139"}}));
        QCOMPARE(w->lblFound->text(), "找到 2 个学生");
        // A whole syllable finds too, and 曾 is found under its surname reading.
        fixture::TypeOver(w->txtFind, "zeng");
        QCOMPARE(GridRows(*w->grdFound),
                 (QList<QStringList>{{"2023004", "曾国强", "男", "C2 软件二班", "139"}}));
        fixture::TypeOver(w->txtFind, "qqq");
        QCOMPARE(GridRows(*w->grdFound), QList<QStringList>{});
        QCOMPARE(w->lblFound->text(), "没有找到符合的学生");
        // An empty box clears the line; the text for no match belongs to a search that was made
        // and failed.
        fixture::TypeOver(w->txtFind, "");
        QCOMPARE(w->lblFound->text(), "");
        QVERIFY(recorder_->entries().isEmpty());
    }

    // Enter on the first student found, the arrow and Enter on the next, a double click on a
    // row: each opens the personal record with that number.
    void enterAndDoubleClickOpenThePersonalRecord() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmfind* w = FindFromTheRecord(main);
        QVERIFY(w);
        // This finds 2023001, 2023002 and 2023003 in that order, and the steps below walk through
        // these three rows.
        fixture::TypeOver(w->txtFind, "zhang");
        QTest::keyClick(Typing(w->txtFind), Qt::Key_Return);
        // The personal record was already opened on the way to the find window, so this pointer
        // stays good for the later checks, which expect the same screen to be filled again.
        auto* record = OpenOf<screens::frmsumi>(main);
        QVERIFY(record);
        QCOMPARE(record->Text1[0]->text(), "2023001");
        QCOMPARE(record->Text1[1]->text(), "张三");
        QCOMPARE(main.Workspace()->activeSubWindow()->widget(), record);

        // The same find window returns with its text and rows, so one Down leads from 2023001 to
        // 2023002.
        fixture::Find<QAction>(&main, "findStudentMenu")->trigger();
        QTest::keyClick(Typing(w->txtFind), Qt::Key_Down);
        QTest::keyClick(Typing(w->txtFind), Qt::Key_Return);
        QCOMPARE(record->Text1[0]->text(), "2023002");

        fixture::Find<QAction>(&main, "findStudentMenu")->trigger();
        // The model holds the data rows only: grid row 3 is its third.
        const QRect cell = w->grdFound->visualRect(w->grdFound->model()->index(2, 0));
        // visualRect gives viewport coordinates, so the double click goes to the viewport and not
        // to the grid.
        QTest::mouseDClick(w->grdFound->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(record->Text1[0]->text(), "2023003");
        QCOMPARE(record->Text1[1]->text(), "张小明");

        fixture::Find<QAction>(&main, "findStudentMenu")->trigger();
        w->grdFound->setFocus();
        // setRow counts the heading as row 0, so 1 is the first student. Enter is pressed in the
        // grid this time, not in the text box.
        w->grdFound->setRow(1);
        QTest::keyClick(w->grdFound, Qt::Key_Return);
        QCOMPARE(record->Text1[0]->text(), "2023001");
    }

    void f6ShowsTheStudentsHistory() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmfind* w = FindFromTheRecord(main);
        QVERIFY(w);
        // The letters zgq fit only 曾国强, so F6 acts on 2023004.
        fixture::TypeOver(w->txtFind, "zgq");
        QTest::keyClick(Typing(w->txtFind), Qt::Key_F6);
        auto* history = OpenOf<screens::frmhist>(main);
        QVERIFY(history);
        QCOMPARE(history->studentBox->text(), "2023004");
        // SetUp does not clear the history here, so the student's own insert is a change the
        // window can list.
        QVERIFY(!GridRows(*history->historyGrid).isEmpty());
    }

    void showsTheBest200AndCountsAll() {
        // The number is padded to four digits, giving 300000 to 300249, so number order and
        // insertion order agree. None of the students from SetUp matches wf.
        for (int i = 0; i < 250; ++i)
            AddStudent(*db_, QStringLiteral("30%1").arg(i, 4, 10, QChar(u'0')), "王芳", "女", "C1");
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        frmfind* w = FindFromTheRecord(main);
        QVERIFY(w);
        fixture::TypeOver(w->txtFind, "wf");
        QCOMPARE(GridRows(*w->grdFound).size(), 200);
        // Among equally good matches the lowest number comes first.
        QCOMPARE(GridRows(*w->grdFound).first().first(), "300000");
        // The count covers all 250 matches, though the grid stops at 200.
        QCOMPARE(w->lblFound->text(), "找到 250 个学生, 只显示最符合的前 200 个, 请多输入几个字");
    }

    // A database made before the keys: the window writes them in the background with its
    // progress line; the digits find meanwhile, the pinyin once they are written.
    void anOlderDatabaseGetsItsKeysInTheBackground() {
        // The windows opened below work on this newer database, not on the one SetUp filled, so it
        // needs a class and students of its own.
        fixture::TempDatabase older(fixture::OnServer());
        if (fixture::OnServer()) {
            // The server has one trigger for the three events, the other engine one for each. They
            // are dropped along with the table so that the inserts below leave no search keys.
            older.Exec("drop trigger student_Form_find on student_Form");
        } else {
            for (const char* event : {"insert", "delete", "update"})
                older.Exec(QStringLiteral("drop trigger student_Form_find_%1").arg(event));
        }
        older.Exec("drop table find_Form");
        older.Exec("insert into class_Form values ('C1', '软件一班', '王', '')");
        AddStudent(older, "2023001", "张三", "男", "C1");
        AddStudent(older, "2023009", "单田芳", "男", "C1");
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        // Opened from the menu and not through FindFromTheRecord, because that helper waits for
        // the keys and the progress line would be gone.
        fixture::Find<QAction>(&main, "findStudentMenu")->trigger();
        frmfind* w = OpenOf<frmfind>(main);
        QVERIFY(w);
        QVERIFY(w->lblProgress->isVisible());
        QVERIFY(w->lblProgress->text().startsWith("正在准备拼音查找: "));
        // Typed before the wait on purpose: the result must appear by itself once the keys are
        // there. The s is for 单, which is read shan as a surname.
        fixture::TypeOver(w->txtFind, "stf");
        w->WaitForKeys();
        QVERIFY(!w->lblProgress->isVisible());
        // What was typed while the keys were written finds by them now.
        QCOMPARE(GridRows(*w->grdFound),
                 (QList<QStringList>{{"2023009", "单田芳", "男", "C1 软件一班", "139"}}));
        fixture::TypeOver(w->txtFind, "zs");
        QCOMPARE(GridRows(*w->grdFound).size(), 1);
        // No student may be left with an unwritten key after the background work ends.
        QCOMPARE(older.Value("select count(*) from find_Form where find_Key is null"), "0");
    }
};

QTEST_MAIN(TestFindWindow)
#include "test_frmfind.moc"
