/*
 * Drives the window where a class's scores are typed in, using simulated keys and clicks, and
 * compares the grid, the status line and the database tables with literal expectations. A test
 * normally loads class c1 through OpenLoaded, types marks into the grid, then saves, reverts or
 * leaves. Plain messages are collected in recorder_, while dialogs that need a button are served
 * by answers_, which has to be given its reply before the action that opens the dialog. What was
 * stored is read back with plain SQL, so the check does not depend on the window's own reading.
 */
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/main/frmMain.h"
#include "data/history.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/pushbutton.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screens/entry/frmentry.h"

using fixture::Find;
using fixture::GridRows;
using fixture::Messages;
using fixture::Msg;
using fixture::Pick;
using screens::frmentry;

namespace {

const QString kHint = "提示";
// The student number and the quoted mark must agree with what the test types: "8a5" goes into the
// fourth row, which is S004.
const QString kMendFirst =
    "学号 S004 的分数 \"8a5\" 有误: 分数只能由数字和小数点组成。请改正后再保存, "
    "本次没有保存任何分数!";
// The counts come from the typed column: S004 and S005 are added, S001 is modified and S002 is
// deleted. S003 is passed over unchanged and is not counted.
const QString kSaved = "成绩保存成功: 添加 2 条, 修改 1 条, 删除 1 条!";

// The scores of class c1 as plain SQL reads them: key, student, course, period, value.
const char* kClassScores =
    "select score_NO, score_Stu, score_Cou, score_Per, score_Val from score_Form "
    "where score_Cla='c1' order by score_Stu, score_Cou, score_Per";

// Types a value into the current row's score and ends it with Enter, as off a sheet of paper.
void TypeMark(forms::FlexGrid* grid, const QString& ascii) {
    // Typing replaces the score already in the cell, so "95" over 90 gives 95. Enter then moves to
    // the next student, and callers rely on that when they type several marks in a row.
    QTest::keyClicks(grid, ascii);
    QTest::keyClick(grid, Qt::Key_Return);
}

// Presses one of a question's two buttons; the dialog's text is kept for the test.
std::function<void(QDialog&)> Press(const char* button, QString* text = nullptr) {
    // The lambda keeps the raw pointers, so the button name and the QString behind text must still
    // exist when the dialog opens.
    return [button, text](QDialog& dialog) {
        // The text is copied before the click, because the click may close the dialog and end the
        // label with it.
        if (text) *text = Find<QLabel>(&dialog, "lblQuestion")->text();
        Find<QPushButton>(&dialog, QString::fromLatin1(button))->click();
    };
}

// GridRows leaves out the heading row, so cell 0 of the result belongs to grid row 1.
QStringList Column(const forms::FlexGrid& grid, int col) {
    QStringList cells;
    for (const QStringList& row : GridRows(grid)) cells << row.at(col);
    return cells;
}

}  // namespace

// The tests count on starting from the rows of SetUp: one of them stores 95 for S001, and later
// ones expect 90 again. SetUp and the two helpers stand outside the private slots, because Qt Test
// would run a slot there as a test.
class TestEntry : public fixture::ScreenTest {
    Q_OBJECT

    // Class c1 of five students, three of them with a 数学 score of period 2024-1; a score of
    // another course and one of another period that no save may touch.
    void SetUp() override {
        // The second class gives the tests somewhere to switch to while c1 has unsaved marks.
        db_->Exec("insert into class_Form values ('c1', '一班', '', ''), ('c2', '二班', '', '')");
        // The students are inserted out of number order, so a grid running from S001 to S005
        // proves the sorting. S101 belongs to c2 and must not appear among the five.
        db_->Exec(
            "insert into student_Form (student_NO, student_Name, student_Cla) values "
            "('S003', 'Wang', 'c1'), ('S001', 'Zhao', 'c1'), ('S002', 'Qian', 'c1'), "
            "('S005', 'Zhou', 'c1'), ('S004', 'Sun', 'c1'), ('S101', 'Li', 'c2')");
        db_->Exec("insert into class_Cour values ('c1', '数学'), ('c1', '英语'), ('c2', '数学')");
        db_->Exec(
            "insert into score_Form values ('k1', '2024-1', 'c1', 'S001', '数学', '90'), "
            "('k2', '2024-1', 'c1', 'S002', '数学', '80'), "
            "('k3', '2024-1', 'c1', 'S003', '数学', '70'), "
            "('k8', '2024-1', 'c1', 'S001', '英语', '66'), "
            "('k9', '2023-2', 'c1', 'S001', '数学', '55')");
        // The inserts above may leave history rows of their own. They are cleared so that the save
        // test can expect exactly the four changes it makes.
        db_->Exec("delete from history_Form");
    }

    // Returns null if the class or the course cannot be picked, so callers verify the pointer
    // before using it. The class is picked before the course because changing the class empties
    // the course box.
    std::unique_ptr<frmentry> OpenLoaded(const QString& course = QStringLiteral("数学")) {
        auto w = OpenWindow<frmentry>();
        QTest::keyClicks(w->cboPeriod->lineEdit(), "2024-1");
        if (!Pick(w->cboClass, "c1 一班") || !Pick(w->cboCourse, course)) return nullptr;
        QTest::mouseClick(w->cmdLoad, Qt::LeftButton);
        return w;
    }

    // Changes S001 (90 -> 95), empties S002, leaves S003, and gives S005 a first score.
    static void TypeChanges(frmentry& w) {
        // Enter leaves the cursor on S002, the row the following Delete empties.
        TypeMark(w.grdScores, "95");
        QTest::keyClick(w.grdScores, Qt::Key_Delete);
        // Delete does not move the cursor, so Down is needed to reach S003. Enter alone then
        // passes S003 without changing it, and the next Down skips S004.
        QTest::keyClick(w.grdScores, Qt::Key_Down);
        QTest::keyClick(w.grdScores, Qt::Key_Return);
        QTest::keyClick(w.grdScores, Qt::Key_Down);
        TypeMark(w.grdScores, "60");
    }

  private Q_SLOTS:
    void theClassComesInOrderWithItsStoredScores() {
        auto w = OpenLoaded();
        QVERIFY(w);
        // Both periods found in the inserted scores are offered, the earlier one first, although
        // only 2024-1 was typed.
        QCOMPARE(fixture::ListItems(*w->cboPeriod), (QStringList{"2023-2", "2024-1"}));
        QCOMPARE(fixture::ListItems(*w->cboCourse), (QStringList{"数学", "英语"}));
        // The columns are key, number, name, score, change mark and, after loading, the score once
        // more. Students without a score have an empty key, and k8 and k9 stay out because their
        // course or period differs.
        QCOMPARE(GridRows(*w->grdScores), (QList<QStringList>{
                                              {"k1", "S001", "Zhao", "90", "", "90"},
                                              {"k2", "S002", "Qian", "80", "", "80"},
                                              {"k3", "S003", "Wang", "70", "", "70"},
                                              {"", "S004", "Sun", "", "", ""},
                                              {"", "S005", "Zhou", "", "", ""},
                                          }));
        // The average covers only students with a score: (90 + 80 + 70) / 3 = 80.0.
        QCOMPARE(w->lblStatus->text(), "学生 5 人, 已录入 3 人, 平均分 80.0");
        // The cursor waits on the first student, so typing can begin without a click.
        QCOMPARE(w->grdScores->row(), 1);
        QVERIFY(recorder_->entries().isEmpty());
    }

    // A column typed with Enter between: a bad mark is refused and named, nothing is saved
    // until it is mended; then one transaction adds, modifies and deletes.
    void aTypedColumnIsSavedWholeOnceEveryMarkIsGood() {
        auto w = OpenLoaded();
        QVERIFY(w);
        // Taken before anything is typed, to compare with the table after the refused save.
        const QList<QStringList> before = db_->Rows(kClassScores);
        TypeMark(w->grdScores, "95");
        // (95 + 80 + 70) / 3 = 81.67, shown with one decimal as 81.7.
        QCOMPARE(w->lblStatus->text(), "学生 5 人, 已录入 3 人, 平均分 81.7");
        QTest::keyClick(w->grdScores, Qt::Key_Delete);
        // An emptied score leaves both the count and the average: (95 + 70) / 2 = 82.5.
        QCOMPARE(w->lblStatus->text(), "学生 5 人, 已录入 2 人, 平均分 82.5");
        QTest::keyClick(w->grdScores, Qt::Key_Down);
        QTest::keyClick(w->grdScores, Qt::Key_Return);
        // Counted and checked while it is typed, before Enter.
        QTest::keyClicks(w->grdScores, "8a5");
        // The bad mark counts as entered, which makes 3, but it is left out of the average, which
        // stays at 82.5.
        QCOMPARE(w->lblStatus->text(),
                 "学生 5 人, 已录入 3 人, 平均分 82.5\n"
                 "学号 S004 Sun 的分数 \"8a5\" 有误: 分数只能由数字和小数点组成");
        // Enter accepts the bad mark and moves on, so the operator is not held up in mid-column
        // and the 60 lands on S005.
        QTest::keyClick(w->grdScores, Qt::Key_Return);
        TypeMark(w->grdScores, "60");
        QCOMPARE(Column(*w->grdScores, frmentry::ScoreCol),
                 (QStringList{"95", "", "70", "8a5", "60"}));
        // The star follows a change of value, not a visit: S003 was passed with Enter and has
        // none.
        QCOMPARE(Column(*w->grdScores, frmentry::MarkCol), (QStringList{"*", "*", "", "*", "*"}));
        // Only the cell with the bad mark is flagged; the good 60 below it is not.
        QVERIFY(w->grdScores->cellMarked(4, frmentry::ScoreCol));
        QVERIFY(!w->grdScores->cellMarked(5, frmentry::ScoreCol));

        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kMendFirst, kHint)}));
        // The good marks are held back too, since a save is all or nothing.
        QCOMPARE(db_->Rows(kClassScores), before);
        // The refused save puts the cursor on the faulty row, which is why the 85 typed next
        // replaces "8a5" without any arrow key.
        QCOMPARE(w->grdScores->row(), 4);

        recorder_->clear();
        TypeMark(w->grdScores, "85");
        QVERIFY(!w->grdScores->cellMarked(4, frmentry::ScoreCol));
        // With the mark mended the average takes it in: (95 + 70 + 85 + 60) / 4 = 77.5.
        QCOMPARE(w->lblStatus->text(), "学生 5 人, 已录入 4 人, 平均分 77.5");
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kSaved, kHint)}));
        QCOMPARE(w->UnsavedRows(), 0);

        const QList<QStringList> after = db_->Rows(kClassScores);
        // Class c1 began with five scores; losing k2 and gaining two leaves six.
        QCOMPARE(after.size(), 6);
        // The score of another period comes back as it was, and so does the one of another course
        // two rows below.
        QCOMPARE(after[0], (QStringList{"k9", "S001", "数学", "2023-2", "55"}));
        QCOMPARE(after[1], (QStringList{"k1", "S001", "数学", "2024-1", "95"}));
        QCOMPARE(after[2], (QStringList{"k8", "S001", "英语", "2024-1", "66"}));
        QCOMPARE(after[3], (QStringList{"k3", "S003", "数学", "2024-1", "70"}));
        for (int i : {4, 5}) {
            QCOMPARE(after[i].at(0).size(), 14);  // a key as the scores screen draws it
            QCOMPARE(after[i].mid(1), (QStringList{i == 4 ? "S004" : "S005", "数学", "2024-1",
                                                   i == 4 ? "85" : "60"}));
        }
        // Two keys drawn within the same save must still differ.
        QVERIFY(after[4].at(0) != after[5].at(0));
        // The grid shows what is stored now, the new keys with it.
        QCOMPARE(Column(*w->grdScores, frmentry::KeyCol),
                 (QStringList{"k1", "", "k3", after[4].at(0), after[5].at(0)}));
        QCOMPARE(Column(*w->grdScores, frmentry::MarkCol), (QStringList{"", "", "", "", ""}));

        // One change per written score, each by the operator; the modify with old and new.
        const QList<QStringList> changes = db_->Rows(
            "select history_Key, history_User, history_Old, history_New from history_Form "
            "where history_Table='score_Form' order by history_Key");
        QCOMPARE(changes.size(), 4);
        QStringList keys;
        for (const QStringList& change : changes) {
            keys << change.at(0);
            QCOMPARE(change.at(1), QString::fromLatin1(fixture::kUser));
        }
        QStringList written{after[4].at(0), after[5].at(0), "k1", "k2"};
        // The new keys are not known in advance, so the expected list is sorted to match the
        // query's order by history_Key.
        written.sort();
        QCOMPARE(keys, written);
        // keys was filled in the same order as changes, so an index found in one is valid in the
        // other.
        const QStringList& modify = changes.at(keys.indexOf("k1"));
        const QStringList& removal = changes.at(keys.indexOf("k2"));
        QStringList altered;
        // The stored old and new texts are split into columns, and only columns that differ are
        // kept. A single entry, 90 to 95, shows that the modify touched nothing but the score.
        for (const data::HistoryValue& v :
             data::HistoryValues(QStringLiteral("score_Form"), modify.at(2), modify.at(3)))
            if (v.changed) altered << v.column + u':' + v.oldValue + u'>' + v.newValue;
        QCOMPARE(altered, (QStringList{"score_Val:90>95"}));
        QVERIFY(!removal.at(2).isEmpty());
        // coalesce turns a null into "-", so this passes only if the deletion stored no new value;
        // an empty text would fail.
        QCOMPARE(db_->Value("select coalesce(history_New, '-') from history_Form "
                            "where history_Key='k2'"),
                 "-");
    }

    // Another desk writes one of the rows between the read and the save: nothing is written,
    // the student is named, and the operator may reload.
    void aScoreChangedElsewhereStopsTheWholeSave_data() {
        // Each row holds the other desk's SQL, the student the question must name, the button
        // pressed and the score column expected afterwards.
        QTest::addColumn<QString>("otherDesk");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QStringList>("scoresShown");
        // Reloading drops all typed marks, so S002 is 80 again and S001 shows the other desk's 91.
        QTest::newRow("modified, reloaded")
            << "update score_Form set score_Val='91' where score_NO='k1'"
            << "S001 Zhao" << true << QStringList{"91", "80", "70", "", ""};
        QTest::newRow("deleted, kept")
            << "delete from score_Form where score_NO='k1'"
            << "S001 Zhao" << false << QStringList{"95", "", "70", "", "60"};
        // S005 had no key when the class was read, so this case needs the save to notice a score
        // that has appeared since.
        QTest::newRow("added where none stood, reloaded")
            << "insert into score_Form values ('k7', '2024-1', 'c1', 'S005', '数学', '77')"
            << "S005 Zhou" << true << QStringList{"90", "80", "70", "", "77"};
        // Emptying a score is a change like any other: it may not delete a row that now holds 81
        // instead of 80.
        QTest::newRow("emptied row modified, kept")
            << "update score_Form set score_Val='81' where score_NO='k2'"
            << "S002 Qian" << false << QStringList{"95", "", "70", "", "60"};
    }
    void aScoreChangedElsewhereStopsTheWholeSave() {
        QFETCH(QString, otherDesk);
        QFETCH(QString, named);
        QFETCH(bool, reload);
        QFETCH(QStringList, scoresShown);
        auto w = OpenLoaded();
        QVERIFY(w);
        TypeChanges(*w);
        db_->Exec(otherDesk);
        // Both snapshots are taken after the other desk's write, so that write and any history it
        // leaves are not mistaken for the window's.
        const QList<QStringList> theirs = db_->Rows(kClassScores);
        const int historyBefore = db_->Value("select count(*) from history_Form").toInt();

        QString question;
        // The reply is registered first because the question opens during the click on save.
        answers_->answer("dlgChanged", Press(reload ? "cmdYes" : "cmdNo", &question));
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(answers_->dialogs(), QStringList{"dlgChanged"});
        QCOMPARE(question,
                 "以下学生的分数在读取之后已被其他用户修改或删除, 本次没有保存任何分数:\n" + named +
                     "\n重新读取本班的分数吗? 未保存的修改将会丢失。");
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(db_->Rows(kClassScores), theirs);
        QCOMPARE(db_->Value("select count(*) from history_Form").toInt(), historyBefore);
        QCOMPARE(Column(*w->grdScores, frmentry::ScoreCol), scoresShown);
        // Marks remain unsaved only when the operator declined to reload.
        QCOMPARE(w->UnsavedRows() > 0, !reload);
    }

    // Leaving typed marks unsaved is asked first; "返回" keeps them and the choice.
    void unsavedMarksAreNotDroppedUnasked_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("drop");
        // Four ways of leaving, each answered both ways, make eight rows.
        for (const char* action : {"close", "course", "class", "load"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, dropped").arg(action)))
                << QString::fromLatin1(action) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, kept").arg(action)))
                << QString::fromLatin1(action) << false;
        }
    }
    void unsavedMarksAreNotDroppedUnasked() {
        QFETCH(QString, action);
        QFETCH(bool, drop);
        std::unique_ptr<frmentry> owned = OpenLoaded();
        QVERIFY(owned);
        // A QPointer becomes null if the window is destroyed, so the test can still ask about it
        // after closing.
        QPointer<frmentry> w(owned.get());
        TypeMark(w->grdScores, "95");
        const QList<QStringList> stored = db_->Rows(kClassScores);

        QString question;
        answers_->answer("dlgUnsaved", Press(drop ? "cmdYes" : "cmdNo", &question));
        if (action == "close") {
            w->close();
        } else if (action == "course") {
            // The pick itself is expected to succeed even when the answer is to keep the marks;
            // the choice is put back afterwards, as the box texts below confirm.
            QVERIFY(Pick(w->cboCourse, "英语"));
        } else if (action == "class") {
            QVERIFY(Pick(w->cboClass, "c2 二班"));
        } else {
            QTest::mouseClick(w->cmdLoad, Qt::LeftButton);
        }
        QCOMPARE(question, "有 1 个学生的分数修改尚未保存, 放弃这些修改吗?");
        QCOMPARE(db_->Rows(kClassScores), stored);
        // Closing has no boxes or grid left to compare, so this case ends with whether the window
        // is still shown.
        if (action == "close") {
            QCOMPARE(w->isVisible(), !drop);
            return;
        }
        // Dropping the marks for another class also empties the course, while loading again keeps
        // both choices.
        QCOMPARE(w->cboCourse->text(), drop && action == "course"  ? "英语"
                                       : drop && action == "class" ? ""
                                                                   : "数学");
        QCOMPARE(w->cboClass->text(), drop && action == "class" ? "c2 二班" : "c1 一班");
        // The "-" stands for a grid with only its heading row, as it is after a new class or
        // course until the next load.
        const QString first = w->grdScores->rows() > 1 ? w->grdScores->textMatrix(1, 3) : "-";
        QCOMPARE(first, !drop ? "95" : action == "load" ? "90" : "-");
        QCOMPARE(w->UnsavedRows(), drop ? 0 : 1);

        QCOMPARE(answers_->dialogs(), QStringList{"dlgUnsaved"});
        // With nothing typed nothing is asked.
        if (!drop) QTest::mouseClick(w->cmdRevert, Qt::LeftButton);
        w->close();
        // Destroyed and merely hidden both count as closed.
        QVERIFY(!w || !w->isVisible());
        QCOMPARE(answers_->dialogs(), QStringList{"dlgUnsaved"});
    }

    void revertReloadsWhatIsStored() {
        auto w = OpenLoaded();
        QVERIFY(w);
        TypeChanges(*w);
        // A score the operator never typed over is changed behind the window, so seeing 33 proves
        // that revert reads the table again instead of restoring remembered values.
        db_->Exec("update score_Form set score_Val='33' where score_NO='k3'");
        QTest::mouseClick(w->cmdRevert, Qt::LeftButton);
        QCOMPARE(Column(*w->grdScores, frmentry::ScoreCol),
                 (QStringList{"90", "80", "33", "", ""}));
        QCOMPARE(w->UnsavedRows(), 0);
        // Revert is itself the decision to drop the marks, so it asks nothing.
        QVERIFY(answers_->dialogs().isEmpty());
    }

    void theTeachMenuOpensTheWindowOnce() {
        core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
        QVERIFY(fixture::ShowActive(&main));
        QStringList captions;
        for (QAction* action : main.menuBar()->actions()) captions << action->text();
        QCOMPARE(captions.mid(captions.size() - 3), (QStringList{"数据", "教务", "帮助"}));
        auto* item = Find<QAction>(&main, "classScoresMenu");
        QCOMPARE(item->text(), "按班级录入成绩...");
        QCOMPARE(Find<QMenu>(&main, "teachMenu")->actions().first(), item);
        // The second trigger must bring back the open window, not create another.
        item->trigger();
        item->trigger();
        QCOMPARE(fixture::WindowsOf<frmentry>(main.Workspace()).size(), 1);
        main.CloseScreens();
    }
};

// Supplies the main function. The moc file is included below because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(TestEntry)
#include "test_frmentry.moc"
