// The change history window through the real main window: a score modified on the scores
// screen is found by its student, from the "数据" menu and from the personal record.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "core/main/frmMain.h"
#include "data/history.h"
#include "fixture/enginedb.h"
#include "fixture/screentest.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/history/frmhist.h"
#include "screens/lookup/frmsumi.h"
#include "screens/scores/frmscoi.h"
#include "shared/session.h"

using fixture::GridRows;
using screens::frmhist;

namespace {

template <class Window>
Window* Shown(core::frmMain& main, const QString& menuName) {
    fixture::Find<QAction>(&main, menuName)->trigger();
    QMdiSubWindow* window = main.OpenScreen(menuName);
    return window ? qobject_cast<Window*>(window->widget()) : nullptr;
}

frmhist* HistoryWindow(core::frmMain& main) {
    return fixture::WindowsOf<frmhist>(main.Workspace()).value(0);
}

// The grid rows of the newest change: the first row carries time, operator, table, key and
// action, every row one column with its old value, new value and mark.
QList<QStringList> NewestChange(const frmhist& w) {
    QList<QStringList> change;
    for (const QStringList& row : GridRows(*w.historyGrid)) {
        if (!change.isEmpty() && !row.at(0).isEmpty()) break;
        change << row;
    }
    return change;
}

// The marked columns of the newest change: column, old value, new value, mark.
QList<QStringList> ChangedColumns(const frmhist& w) {
    QList<QStringList> marked;
    for (const QStringList& row : NewestChange(w))
        if (row.value(8) == "*") marked << row.mid(5);
    return marked;
}

// Table, key and action of every change shown, newest first.
QStringList Actions(const frmhist& w) {
    QStringList actions;
    for (const QStringList& row : GridRows(*w.historyGrid))
        if (!row.at(0).isEmpty()) actions << row.at(2) + " " + row.at(3) + " " + row.at(4);
    return actions;
}

}  // namespace

class TestHistoryWindow : public fixture::ScreenTest {
    Q_OBJECT

    void SetUp() override {
        db_->Exec("insert into class_Form values ('c1', '一班', '', '')");
        db_->Exec(
            "insert into student_Form (student_NO, student_Cla) values ('s1', 'c1'), "
            "('s2', 'c1')");
        db_->Exec("insert into class_Cour values ('c1', '数学')");
        db_->Exec(
            "insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '90'), "
            "('k2', '2006-1', 'c1', 's2', '数学', '80')");
    }

    // Modifies the score of s2 to 95 on the scores screen, as the operator does.
    void ModifyScoreOfS2(core::frmMain& main) {
        auto* scores = Shown<screens::frmscoi>(main, "scoiMenu");
        QVERIFY(scores);
        QTest::mouseClick(scores->Option1[1], Qt::LeftButton);
        QTest::mouseClick(scores->Command3, Qt::LeftButton);
        QTest::mouseClick(scores->Option1[2], Qt::LeftButton);
        const auto rows = GridRows(*scores->MSFlexGrid1);
        int row = 0;
        while (row < rows.size() && rows.at(row).at(0) != "k2") ++row;
        QVERIFY(row < rows.size());
        fixture::ClickCell(*scores->MSFlexGrid1, row + 1, 1);
        fixture::TypeOver(scores->Text3[2], "95");
        QTest::mouseClick(scores->Command5, Qt::LeftButton);
        QCOMPARE(db_->Value("select score_Val from score_Form where score_NO='k2'"), "95");
    }

  private Q_SLOTS:
    void theDataMenuFindsAStudentsModifiedScore() {
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        ModifyScoreOfS2(main);

        fixture::Find<QAction>(&main, "historyMenu")->trigger();
        frmhist* w = HistoryWindow(main);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "变更记录");
        fixture::TypeOver(w->studentBox, "s2");
        QTest::mouseClick(w->queryButton, Qt::LeftButton);

        // The seeded rows were changes too: the student and the score were added first.
        QCOMPARE(Actions(*w), (QStringList{"成绩 k2 修改", "成绩 k2 添加", "学籍 s2 添加"}));
        QCOMPARE(w->countLabel->text(), "共 3 条变更");
        const auto modify = NewestChange(*w);
        QCOMPARE(modify.size(), 6);  // one row per column of the score
        QCOMPARE(modify.first().mid(1, 4),
                 (QStringList{shared::CurrentUser(), "成绩", "k2", "修改"}));
        QCOMPARE(ChangedColumns(*w), (QList<QStringList>{{"分数", "80", "95", "*"}}));

        // Another student's history holds none of it.
        fixture::TypeOver(w->studentBox, "s1");
        QTest::mouseClick(w->queryButton, Qt::LeftButton);
        QCOMPARE(Actions(*w), (QStringList{"成绩 k1 添加", "学籍 s1 添加"}));

        // After a restore no window goes on showing the old file's changes.
        QPointer<frmhist> open(w);
        main.CloseScreens();
        QTRY_VERIFY(!open);
    }

    // From the personal record, one key shows the history of the student it shows.
    void thePersonalRecordLeadsToItsStudentsHistory() {
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        ModifyScoreOfS2(main);
        auto* record = Shown<screens::frmsumi>(main, "sumiMenu");
        QVERIFY(record);
        fixture::TypeOver(record->Text1[0], "s2");
        QTest::keyClick(
            record->Text1[0]->focusProxy() ? record->Text1[0]->focusProxy() : record->Text1[0],
            Qt::Key_F6);
        frmhist* w = HistoryWindow(main);
        QVERIFY(w);
        QCOMPARE(w->studentBox->text(), "s2");
        QCOMPARE(ChangedColumns(*w), (QList<QStringList>{{"分数", "80", "95", "*"}}));
        QCOMPARE(main.Workspace()->activeSubWindow()->widget(), w);
    }

    // A history altered from outside is told as the window opens, where and since when; the
    // program's own entries (an import here) show what was done in the office's words.
    void anAlteredHistoryIsToldWhereAndSinceWhen() {
        if (fixture::OnServer()) QSKIP("the server's history has no chain");
        QString status;
        QVERIFY(data::RecordHistoryNote(data::kImportNote, "/tmp/学生.csv",
                                        {{"table", "students"},
                                         {"rows", 2},
                                         {"added", 2},
                                         {"updated", 0},
                                         {"skipped", 0},
                                         {"refused", 0}},
                                        status));
        const QString since =
            db_->Value("select history_Time from history_Form where history_No=3");
        db_->Exec("update history_Form set history_User='校长' where history_No=3");
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        fixture::Find<QAction>(&main, "historyMenu")->trigger();
        frmhist* w = HistoryWindow(main);
        QVERIFY(w);
        QCOMPARE(recorder_->entries(),
                 (fixture::Messages{fixture::Msg(
                     QStringLiteral(
                         "变更记录在程序之外被改动过：从第 3 条变更（%1）起，共有 1 处与前后的"
                         "记录对不上，这些变更不可信。请技术人员用 quillon-admin verify "
                         "检查，并与备份中的变更记录对照。")
                         .arg(since),
                     "警告")}));
        QCOMPARE(Actions(*w).first(), "导入 /tmp/学生.csv 记事");
        QCOMPARE(NewestChange(*w).first().mid(5, 3), (QStringList{"表", "", "students"}));
        QCOMPARE(NewestChange(*w).at(2).mid(5, 3), (QStringList{"添加", "", "2"}));
    }

    // A day range that is no date is refused before anything is looked up.
    void aWrongDayIsRefused() {
        core::frmMain main(menu::Screens(), menu::DataCommands());
        QVERIFY(fixture::ShowActive(&main));
        fixture::Find<QAction>(&main, "historyMenu")->trigger();
        frmhist* w = HistoryWindow(main);
        QVERIFY(w);
        const int before = GridRows(*w->historyGrid).size();
        QVERIFY(before > 0);
        fixture::TypeOver(w->fromBox, "2024-13-01");
        QTest::mouseClick(w->queryButton, Qt::LeftButton);
        QCOMPARE(recorder_->entries(),
                 (fixture::Messages{fixture::Msg("请输入正确的日期, 如 2024-09-01!", "提示")}));
        QCOMPARE(GridRows(*w->historyGrid).size(), before);
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "test_frmhist.moc"
