/*
 * Drives the scores window with mouse clicks and typed keys, then compares three things: the
 * messages recorded, the rows of score_Form and what the widgets show. SetUp fixes the clock and
 * the draw numbers, so the key of a new score can be foretold. A test then fills the tables,
 * usually with School, and after that opens the window, because the window reads its lists and
 * draws its first key while loading. Modify and delete tests first run a query, switch the mode
 * and click a grid row, in that order, since a mode switch empties the panels that a grid click
 * fills. Two tests swap in a refusing trigger or a partly unreadable view to show that a failed
 * save leaves the stored rows alone.
 */
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "exchange/readback.h"
#include "fixture/guessedimport.h"
#include "fixture/gui.h"
#include "fixture/paints.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "imports/importer.h"
#include "screens/scores/frmscoi.h"
#include "shared/rowkey.h"

using fixture::Find;
using fixture::GridRows;
using fixture::ListItems;
using fixture::Messages;
using fixture::Msg;
using fixture::Pick;
using fixture::TypeOver;
using forms::ComboBox;
using forms::TextBox;
using screens::frmscoi;

namespace {

// The same text is expected for a database without classes, a class without courses and a class
// without students, so a test can tell the cases apart only by how many times it appears.
const QString kNoClasses = "请先进行班级设置!";
const QString kDuplicate = "同次同人同科只能添加一次";
const QString kAdded = "考试信息添加成功!";
// Also the text expected after a successful delete, not just after a modify.
const QString kModified = "考试信息修改成功!";
const QString kHint = "提示";
const QString kWarning = "警告";
// Stands in all six cells of a deleted grid row, the key column included, so such a row can no
// longer be chosen.
const QString kDeleted = "已删除";

// The window's clock stands still at this moment, which leaves the draw number as the one part of
// a key that changes.
const QDateTime kMoment(QDate(2006, 12, 21), QTime(14, 30, 52));

// Builds the expected key with the shared key function instead of spelling it out, so the tests
// hold whatever the format of a key is. KeyNumber(10) is the key drawn when the window loads.
QString KeyNumber(int n) { return shared::RowKeyOf(kMoment, n); }

// Reads column 0, which has no width on screen but still holds the key. GridRows leaves out the
// header, so an index in this list plus 1 is the grid's row number; tests add that 1 before
// clicking.
QStringList GridKeys(const frmscoi& w) {
    QStringList keys;
    for (const QStringList& row : GridRows(*w.MSFlexGrid1)) keys << row.at(0);
    return keys;
}

// Takes the grid's own row number, where 0 is the header. It clicks column 1 because column 0 is
// zero wide and offers nothing to hit.
void ClickGridRow(frmscoi& w, int row) { fixture::ClickCell(*w.MSFlexGrid1, row, 1); }

}  // namespace

// Lets QtTest carry the enum in a column of a data table, which
// exportedGridImportsBackUnchanged_data needs.
Q_DECLARE_METATYPE(forms::GridFile)

class TestScores : public fixture::ScreenTest {
    Q_OBJECT

    int nextDraw_ = 10;

    // Rows meant to be in the lists at load must be written before this call; a later insert shows
    // only once a mode switch or a choice reads the table again.
    std::unique_ptr<frmscoi> Open() { return OpenWindow<frmscoi>(); }

    // Two classes with students and courses, a class with neither, and four scores.
    void School() {
        // 'c2 ', ' s2' and '英语 ' carry stray blanks on purpose. The lists are expected to show c2,
        // s2 and 英语, and choosing c2 must still find student s3, whose own row names the class
        // without the blank.
        db_->Exec(
            "insert into class_Form values ('c1', '一班', '', ''), ('c2 ', '二班', '', ''), "
            "('c3', '三班', '', '')");
        db_->Exec(
            "insert into student_Form (student_NO, student_Cla) values ('s1', 'c1'), "
            "(' s2', 'c1'), ('s3', 'c2')");
        db_->Exec("insert into class_Cour values ('c1', '数学'), ('c1', '英语 '), ('c2', '数学')");
        // k1 and k2 differ in the student and the score, which the duplicate tests build on. k4
        // has an empty period, for the blank period query. Class c3 has no score, so the query
        // panel does not offer it.
        db_->Exec(
            "insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '90'), "
            "('k2', '2006-1', 'c1', 's2', '数学', '80'), "
            "('k3', '2006-2', 'c1', 's1', '英语', '70'), "
            "('k4', '', 'c2', 's3', '数学', '60')");
    }
    // The mode numbers the option button and its panel alike: 0 adds, 1 queries, 2 modifies and 3
    // deletes.
    void Switch(frmscoi& w, int mode) { QTest::mouseClick(w.Option1[mode], Qt::LeftButton); }
    // Sets no criteria itself; callers come here with none chosen, so the whole table lands in the
    // grid. It leaves the window in query mode, so a modify or delete test must switch afterwards
    // and click its row last.
    void QueryAll(frmscoi& w) {
        Switch(w, 1);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
    }
    // Adds a score of student s1 of class c1 in 数学 through the add panel.
    void AddMathsScore(frmscoi& w, const QString& period, const QString& score) {
        // The order matters: the switch shows the add panel, and choosing the class is what fills
        // the student and course lists, so s1 and 数学 cannot be picked before c1.
        Switch(w, 0);
        TypeOver(w.Text1[1], period);
        QVERIFY(Pick(w.Combo1[0], "c1"));
        QVERIFY(Pick(w.Combo1[1], "s1"));
        QVERIFY(Pick(w.Combo1[2], "数学"));
        TypeOver(w.Text1[2], score);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
    }
    // SQLite's rowid gives the order of insertion, so last() is the newest score and two results
    // can be compared whole. After FailReadsOf score_Form is a view, and the test there reads
    // score_Rows instead.
    QList<QStringList> Scores() { return db_->Rows("select * from score_Form order by rowid"); }

    // score_Form becomes a view whose `column` cannot be read on one row, placed past the rows
    // that opening a row set reads, so only the lookups that filter on that column fail. Every
    // column is read through the same expression, so that an engine that orders a lookup's
    // conditions by their cost still tries them in the order written.
    void FailReadsOf(const QString& column) {
        // The rows move to another table first, because the view has to take over the name
        // score_Form for the window's own statements to reach it.
        db_->Exec("create table score_Rows as select * from score_Form");
        db_->Exec("drop table score_Form");
        // The fillers belong to class c3 and to students x1 to x300, so they match neither a query
        // for c1 nor the scores the tests save.
        db_->Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
            "insert into score_Rows select 'f' || i, 'fill', 'c3', 'x' || i, '物理', '1' from n");
        // 'boom' stands in both the key and the period, the two columns the tests break; the view
        // raises the error just for the one asked for. After 4 scores and 300 fillers this is row
        // 305.
        db_->Exec("insert into score_Rows values ('boom', 'boom', 'c3', 'y', '物理', '1')");
        QStringList columns{"score_NO",  "score_Per", "score_Cla",
                            "score_Stu", "score_Cou", "score_Val"};
        // For the broken column, 'boom' gives -9223372036854775804 - 4 = -9223372036854775808,
        // whose absolute value does not fit in 64 bits, so SQLite stops with "integer overflow".
        // Other values take the else branch and come back unchanged.
        for (QString& name : columns) {
            // abs() of the least 64-bit number: length('boom') brings it there. No row holds
            // 'intact', so the other columns read as stored.
            name = QString(
                       "case when %1 = '%2' then cast(abs(-9223372036854775804 - length(%1)) as "
                       "text) else %1 end as %1")
                       .arg(name, name == column ? "boom" : "intact");
        }
        // The columns keep their names and their order, so a "select *" or an insert without a
        // column list works on the view as it did on the table.
        db_->Exec("create view score_Form as select " + columns.join(", ") + " from score_Rows");
        // SQLite refuses to write to a view without such a trigger. With it, a save that went on
        // after its failed check would really change score_Rows, and the comparison at the end of
        // the test would catch it.
        db_->Exec(
            "create trigger score_Add instead of insert on score_Form begin insert into "
            "score_Rows values (new.score_NO, new.score_Per, new.score_Cla, new.score_Stu, "
            "new.score_Cou, new.score_Val); end");
        // The counterpart for a modify, which replaces the stored row by removing it and inserting
        // the new one.
        db_->Exec(
            "create trigger score_Drop instead of delete on score_Form begin delete from "
            "score_Rows where score_NO = old.score_NO; end");
    }

    void SetUp() override {
        // QtTest runs all the tests on one object, so the counter has to go back to 10 or the
        // expected keys would depend on which tests ran before.
        nextDraw_ = 10;
        // The draw source reads the member through this, so each key drawn moves nextDraw_ on by
        // one: the load takes 10, the next draw 11.
        shared::SetRowKeySources([] { return kMoment; }, [this] { return nextDraw_++; });
    }

  private Q_SLOTS:

    // ---- The window, the mode switch and the lists -------------------------------------------

    void opensInQueryModeWithoutClasses() {
        auto w = Open();
        QCOMPARE(recorder_->entries(), (Messages{Msg(kNoClasses, kHint)}));
        QCOMPARE(w->windowTitle(), "成绩信息->查 询");
        QVERIFY(w->Option1[1]->value());
        // The four mode panels lie on the same spot and one is visible at a time; the window opens
        // on the query panel.
        for (int p = 0; p < 4; ++p) {
            QCOMPARE(w->Picture1[p]->isVisible(), p == 1);
            QCOMPARE(w->Picture1[p]->pos(), w->Picture1[0]->pos());
        }
        // One row is the header, so the grid starts empty. Its six columns are those of
        // score_Form, with the key in column 0 hidden by a width of 0.
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
        QCOMPARE(w->MSFlexGrid1->cols(), 6);
        QCOMPARE(w->MSFlexGrid1->textMatrix(0, 5), "考试分数");
        QCOMPARE(w->MSFlexGrid1->colWidth(0), 0);
        QCOMPARE(w->Combo1[0]->count(), 0);
        QCOMPARE(w->Combo2[0]->count(), 0);
        // The key for the next score is drawn at load, before anyone turns to the add panel.
        QCOMPARE(w->Text1[0]->text(), KeyNumber(10));
        QCOMPARE(w->Text1[0]->isVisible(), false);
    }

    // A mode switch does three things at once: it repaints the buttons and the title, reads the
    // class lists again, and empties the modify and delete panels.
    void modeSwitchPaintsReloadsAndEmpties() {
        School();
        auto w = Open();
        QVERIFY(recorder_->entries().isEmpty());
        // The add panel offers the classes of class_Form; the query panel offers those that have a
        // score, hence no c3.
        QCOMPARE(ListItems(*w->Combo1[0]), (QStringList{"c1", "c2", "c3"}));
        QCOMPARE(ListItems(*w->Combo2[0]), (QStringList{"c1", "c2"}));
        QueryAll(*w);
        Switch(*w, 2);
        ClickGridRow(*w, 1);
        // Makes sure the click filled both panels; otherwise the checks for empty boxes below
        // would prove nothing.
        QVERIFY(!w->Text3[0]->text().isEmpty());
        QVERIFY(!w->Text4[0]->text().isEmpty());

        // Written behind the window's back: c3 can turn up in the query list only if the switch
        // reads the scores again.
        db_->Exec("insert into score_Form values ('k9', '2006-3', 'c3', 's9', '物理', '50')");
        Switch(*w, 0);
        QCOMPARE(w->windowTitle(), "成绩信息->添 加");
        // The chosen mode's button takes a colour of its own, and the one just left goes back to
        // the common one.
        QCOMPARE(w->Option1[0]->palette().color(QPalette::Window), forms::LayoutColor(0x80000005));
        QCOMPARE(w->Option1[1]->palette().color(QPalette::Window), forms::LayoutColor(0x00C0C0C0));
        QVERIFY(w->Picture1[0]->isVisible());
        QVERIFY(!w->Picture1[1]->isVisible());
        QCOMPARE(ListItems(*w->Combo2[0]), (QStringList{"c1", "c2", "c3"}));
        QCOMPARE(w->Combo2[0]->listIndex(), -1);
        for (const auto* panel : {&w->Text3, &w->Text4}) {
            for (TextBox* box : *panel) QCOMPARE(box->text(), QString());
        }
        for (const auto* panel : {&w->Combo3, &w->Combo4}) {
            for (ComboBox* list : *panel) QCOMPARE(list->count(), 0);
        }

        // Without scores the query list keeps the classes it offered.
        db_->Exec("delete from score_Form");
        Switch(*w, 1);
        QCOMPARE(ListItems(*w->Combo2[0]), (QStringList{"c1", "c2", "c3"}));
        QVERIFY(recorder_->entries().isEmpty());
    }

    // In the add panel the two lists are refilled separately: a list with new rows is replaced, a
    // list without any keeps its old entries and a message is given for it.
    void addClassWithoutCoursesKeepsTheCourseList() {
        School();
        // Leaves c2 with a student but no course, the half-filled case; c3 has neither.
        db_->Exec("delete from class_Cour where class_NO='c2'");
        auto w = Open();
        Switch(*w, 0);
        QVERIFY(Pick(w->Combo1[0], "c1"));
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(ListItems(*w->Combo1[1]), (QStringList{"s1", "s2"}));
        QCOMPARE(ListItems(*w->Combo1[2]), (QStringList{"数学", "英语"}));
        // The lists are filled without choosing an entry, so the operator has to pick a student.
        QCOMPARE(w->Combo1[1]->listIndex(), -1);

        QVERIFY(Pick(w->Combo1[0], "c2"));
        QCOMPARE(recorder_->entries(), (Messages{Msg(kNoClasses, kHint)}));
        // The student list has moved on to c2 while the courses below are still those of c1.
        QCOMPARE(ListItems(*w->Combo1[1]), QStringList{"s3"});
        QCOMPARE(ListItems(*w->Combo1[2]), (QStringList{"数学", "英语"}));

        // Neither students nor courses: told for each.
        recorder_->clear();
        QVERIFY(Pick(w->Combo1[0], "c3"));
        QCOMPARE(recorder_->entries(), (Messages{Msg(kNoClasses, kHint), Msg(kNoClasses, kHint)}));
        QCOMPARE(ListItems(*w->Combo1[1]), QStringList{"s3"});

        // Picking a student or a course reloads nothing.
        db_->Exec("delete from student_Form");
        // With the student table empty, reading it again on this choice would have brought another
        // message; the count stays at the two from c3.
        QVERIFY(Pick(w->Combo1[1], "s3"));
        QCOMPARE(ListItems(*w->Combo1[1]), QStringList{"s3"});
        QCOMPARE(recorder_->entries().size(), 2);
    }

    // The lists of the query panel come from the scores, and a class that yields nothing is passed
    // over silently, where the add panel would give a message.
    void queryClassListsOnlyScoredStudentsAndCourses() {
        School();
        auto w = Open();
        QVERIFY(Pick(w->Combo2[0], "c1"));
        QCOMPARE(ListItems(*w->Combo2[1]), (QStringList{"s1", "s2"}));
        QCOMPARE(ListItems(*w->Combo2[2]), (QStringList{"数学", "英语"}));
        // A class without scores leaves both lists as they were, without a message.
        w->Combo2[0]->addItem("c3");
        QVERIFY(Pick(w->Combo2[0], "c3"));
        QCOMPARE(ListItems(*w->Combo2[1]), (QStringList{"s1", "s2"}));
        QVERIFY(recorder_->entries().isEmpty());
    }

    // The modify panel keeps an old list as the add panel does, but without a message.
    void modifyClassWithoutStudentsKeepsTheListSilently() {
        School();
        // An empty and a NULL student number join c1, and further down an empty course name does
        // too; none of them may become a list entry.
        db_->Exec(
            "insert into student_Form (student_NO, student_Cla) values ('', 'c1'), "
            "(NULL, 'c1')");
        // c3 now has a course but still no student, so choosing it must change one list and leave
        // the other.
        db_->Exec("insert into class_Cour values ('c3', '物理'), ('c1', '')");
        auto w = Open();
        QueryAll(*w);
        Switch(*w, 2);
        ClickGridRow(*w, 1);
        // After a grid click the student list holds just the student of that score; the others of
        // the class come when the class is chosen again.
        QCOMPARE(ListItems(*w->Combo3[1]), QStringList{"s1"});
        QVERIFY(Pick(w->Combo3[0], "c3"));
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(ListItems(*w->Combo3[1]), QStringList{"s1"});
        QCOMPARE(ListItems(*w->Combo3[2]), QStringList{"物理"});
        // Students and courses without a number or name are left out.
        QVERIFY(Pick(w->Combo3[0], "c1"));
        QCOMPARE(ListItems(*w->Combo3[1]), (QStringList{"s1", "s2"}));
        QCOMPARE(ListItems(*w->Combo3[2]), (QStringList{"数学", "英语"}));
        QCOMPARE(w->Combo3[1]->listIndex(), -1);
    }

    // ---- The score key filter ----------------------------------------------------------------

    void scoreFilter_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The add and modify panels have separate score boxes, and both must filter alike, so each
        // case runs once per mode.
        for (int mode : {0, 2}) {
            const QByteArray box = mode == 0 ? "Text1(2) " : "Text3(2) ";
            QTest::newRow(box + "letter refused") << mode << "8a5"
                                                  << "85";
            // The filter judges one character at a time and does not check the number as a whole,
            // so a second point passes.
            QTest::newRow(box + "points pass") << mode << "1.2.3"
                                               << "1.2.3";
            QTest::newRow(box + "leading point") << mode << ".5"
                                                 << ".5";
            // The \r is typed as the Enter key. Of "9 \r1" the blank and Enter are dropped, which
            // leaves "91".
            QTest::newRow(box + "blank and Enter refused") << mode << "9 \r1"
                                                           << "91";
        }
    }
    void scoreFilter() {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto w = Open();
        Switch(*w, mode);
        TextBox* box = mode == 0 ? w->Text1[2] : w->Text3[2];
        TypeOver(box, typed);
        QCOMPARE(box->text(), shown);
    }

    // Whether Delete works depends on the last character typed. After "8a" the a was refused, and
    // Delete in front of the 8 does nothing. After an accepted 5 the box holds "85", and the same
    // Delete removes the 8.
    void deleteKeyDoesNothingAfterARefusedCharacter() {
        auto w = Open();
        Switch(*w, 0);
        TextBox* box = w->Text1[2];
        TypeOver(box, "8a");
        QCOMPARE(box->text(), "8");
        QTest::keyClick(box->editor(), Qt::Key_Home);
        QTest::keyClick(box->editor(), Qt::Key_Delete);
        QCOMPARE(box->text(), "8");
        QTest::keyClick(box->editor(), Qt::Key_End);
        QTest::keyClicks(box->editor(), "5");
        QCOMPARE(box->text(), "85");
        QTest::keyClick(box->editor(), Qt::Key_Home);
        QTest::keyClick(box->editor(), Qt::Key_Delete);
        QCOMPARE(box->text(), "5");
        // The period box takes any character.
        TypeOver(w->Text1[1], "2006a");
        QCOMPARE(w->Text1[1]->text(), "2006a");
    }

    // ---- Add -----------------------------------------------------------------------------------

    void addRefusals_data() {
        // The number of fields filled, counted in the order the window checks them: period, class,
        // student, course, score. With 2 filled, period and class are there and the student is the
        // first one missing.
        QTest::addColumn<int>("filled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("untouched") << 0 << "考试期号不能为空!"
                                   << "Text1(1)";
        QTest::newRow("no class") << 1 << "学生班号不能为空!"
                                  << "Combo1(0)";
        QTest::newRow("no student") << 2 << "学生编号不能为空!"
                                    << "Combo1(1)";
        QTest::newRow("no course") << 3 << "考试课程不能为空!"
                                   << "Combo1(2)";
        QTest::newRow("no score") << 4 << "考试分数不能为空!"
                                  << "Text1(2)";
    }
    // The first empty field alone is reported and gets the focus, nothing is stored, and what was
    // typed stays.
    void addRefusals() {
        QFETCH(int, filled);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        School();
        auto w = Open();
        Switch(*w, 0);
        if (filled > 0) TypeOver(w->Text1[1], "2006-9");
        // The class has to come before the student and the course, whose lists are empty until it
        // is chosen.
        if (filled > 1) QVERIFY(Pick(w->Combo1[0], "c1"));
        if (filled > 2) QVERIFY(Pick(w->Combo1[1], "s1"));
        if (filled > 3) QVERIFY(Pick(w->Combo1[2], "数学"));
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(message, kHint)}));
        QWidget* expected = Find(w.get(), focus);
        // A text box hands the keyboard focus to its inner editor, so that is the widget to
        // compare; a combo box holds the focus itself.
        if (auto* box = qobject_cast<TextBox*>(expected)) expected = box->editor();
        QCOMPARE(QApplication::focusWidget(), expected);
        QCOMPARE(Scores().size(), 4);
        QCOMPARE(w->Text1[1]->text(), filled > 0 ? QString("2006-9") : QString());
    }

    // Period, class, student and course make a score unique. " 2006-1" is compared trimmed and so
    // meets k2, and the different score, 55 against 80, does not help.
    void addDuplicateIsRefused() {
        School();
        auto w = Open();
        Switch(*w, 0);
        TypeOver(w->Text1[1], " 2006-1");
        QVERIFY(Pick(w->Combo1[0], "c1"));
        QVERIFY(Pick(w->Combo1[1], "s2"));
        QVERIFY(Pick(w->Combo1[2], "数学"));
        TypeOver(w->Text1[2], "55");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kDuplicate, kWarning)}));
        // Of the panel only the score is emptied; the period, blank included, and the choices
        // stay, so the operator can correct the one that is wrong.
        QCOMPARE(w->Text1[2]->text(), QString());
        QCOMPARE(QApplication::focusWidget(), w->Combo1[0]);
        QCOMPARE(w->Text1[1]->text(), " 2006-1");
        QCOMPARE(w->Combo1[1]->text(), "s2");
        QCOMPARE(Scores().size(), 4);
        // The header alone: a refused score does not reach the grid either.
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
    }

    void addStoresTrimmedWithAFreeKeyAndPreparesTheNext() {
        School();
        // The key the screen draws at load already stands in the table.
        db_->Exec("update score_Form set score_NO=? where score_NO='k4'", {KeyNumber(10)});
        auto w = Open();
        // The key drawn at load is not tested against the table then; that it is taken shows only
        // on saving.
        QCOMPARE(w->Text1[0]->text(), KeyNumber(10));
        // An earlier query's result stays; the new row comes below it whatever it holds.
        Switch(*w, 1);
        QVERIFY(Pick(w->Combo2[0], "c2"));
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(GridKeys(*w), QStringList{KeyNumber(10)});

        Switch(*w, 0);
        TypeOver(w->Text1[1], "  2006-3 ");
        QVERIFY(Pick(w->Combo1[0], "c2"));
        QVERIFY(Pick(w->Combo1[1], "s3"));
        QVERIFY(Pick(w->Combo1[2], "数学"));
        TypeOver(w->Text1[2], "88.5");
        QTest::mouseClick(w->Command1, Qt::LeftButton);

        QCOMPARE(recorder_->entries(), (Messages{Msg(kAdded, kHint)}));
        // Draw 10 is taken by the row renamed above, so the save goes on to draw 11 and stores
        // that. The period "  2006-3 " is stored without its blanks.
        const QStringList added{KeyNumber(11), "2006-3", "c2", "s3", "数学", "88.5"};
        QCOMPARE(Scores().size(), 5);
        QCOMPARE(Scores().last(), added);
        QCOMPARE(GridRows(*w->MSFlexGrid1).size(), 2);
        QCOMPARE(GridRows(*w->MSFlexGrid1).last(), added);
        // The period stays in the box as typed, ready for the next score of the same exam, while
        // the score and the choices are emptied.
        QCOMPARE(w->Text1[1]->text(), "  2006-3 ");
        QCOMPARE(w->Text1[2]->text(), QString());
        QCOMPARE(ListItems(*w->Combo1[0]), (QStringList{"c1", "c2", "c3"}));
        QCOMPARE(w->Combo1[0]->listIndex(), -1);
        QCOMPARE(w->Combo1[1]->count(), 0);
        QCOMPARE(w->Combo1[2]->count(), 0);
        // After the save a new key is drawn for the next score: 10 at load, 11 stored, 12 waiting.
        QCOMPARE(w->Text1[0]->text(), KeyNumber(12));
    }

    // Unlike a successful add, the cancel empties the period too. The switch to the add panel
    // draws no key, so the cancel's draw is the second one, 11.
    void cancelAddDrawsANewKeyAndEmptiesThePanel() {
        School();
        auto w = Open();
        Switch(*w, 0);
        TypeOver(w->Text1[1], "2006-1");
        QVERIFY(Pick(w->Combo1[0], "c1"));
        TypeOver(w->Text1[2], "7");
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(w->Text1[0]->text(), KeyNumber(11));
        QCOMPARE(w->Text1[1]->text(), QString());
        QCOMPARE(w->Text1[2]->text(), QString());
        QCOMPARE(ListItems(*w->Combo1[0]), (QStringList{"c1", "c2", "c3"}));
        QCOMPARE(w->Combo1[0]->listIndex(), -1);
        QCOMPARE(w->Combo1[1]->count(), 0);
        QCOMPARE(w->Combo1[2]->count(), 0);
        QVERIFY(recorder_->entries().isEmpty());
    }

    // ---- Query ---------------------------------------------------------------------------------

    void query_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("classNo");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QStringList>("keys");
        // Empty criteria do not take part in the search, so k4 with its empty period is found as
        // well.
        QTest::newRow("no criterion") << ""
                                      << ""
                                      << ""
                                      << "" << QStringList{"k1", "k2", "k3", "k4"};
        QTest::newRow("class") << ""
                               << "c1"
                               << ""
                               << "" << QStringList{"k1", "k2", "k3"};
        QTest::newRow("class and student") << ""
                                           << "c1"
                                           << "s1"
                                           << "" << QStringList{"k1", "k3"};
        QTest::newRow("class and course") << ""
                                          << "c1"
                                          << ""
                                          << "数学" << QStringList{"k1", "k2"};
        QTest::newRow("period trimmed") << " 2006-1 "
                                        << "c1"
                                        << "s2"
                                        << "" << QStringList{"k2"};
        // Two blanks are not the same as an empty box: they count as a period, which is trimmed to
        // nothing and so finds k4, the score stored without one.
        QTest::newRow("blank period") << "  "
                                      << ""
                                      << ""
                                      << "" << QStringList{"k4"};
        QTest::newRow("nothing found") << "1999"
                                       << ""
                                       << ""
                                       << "" << QStringList{};
    }
    void query() {
        QFETCH(QString, period);
        QFETCH(QString, classNo);
        QFETCH(QString, student);
        QFETCH(QString, course);
        QFETCH(QStringList, keys);
        School();
        auto w = Open();
        TypeOver(w->Text2[1], period);
        // The class is picked first because it fills the student and course lists of this panel.
        if (!classNo.isEmpty()) QVERIFY(Pick(w->Combo2[0], classNo));
        if (!student.isEmpty()) QVERIFY(Pick(w->Combo2[1], student));
        if (!course.isEmpty()) QVERIFY(Pick(w->Combo2[2], course));
        QTest::mouseClick(w->Command3, Qt::LeftButton);

        QVERIFY(recorder_->entries().isEmpty());
        QStringList found = GridKeys(*w);
        // The order in which the rows arrive is not under test, so the keys are sorted before the
        // comparison.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, keys);
        if (keys.contains("k1"))
            QVERIFY(GridRows(*w->MSFlexGrid1)
                        .contains((QStringList{"k1", "2006-1", "c1", "s1", "数学", "90"})));
        // The maximum counts the header too: four scores give 5, none gives 1. The value stays at
        // 1 when the fill is over.
        QCOMPARE(w->ProgressBar1->maximum(), keys.size() + 1);
        QCOMPARE(w->ProgressBar1->value(), 1);
        // The progress panel is hidden again and the grid is back, also when nothing was found.
        QVERIFY(!Find(w.get(), "Frame1")->isVisible());
        QVERIFY(w->MSFlexGrid1->isVisible());
        // The panel starts afresh.
        QCOMPARE(w->Text2[1]->text(), QString());
        QCOMPARE(ListItems(*w->Combo2[0]), (QStringList{"c1", "c2"}));
        QCOMPARE(w->Combo2[0]->listIndex(), -1);
        QCOMPARE(w->Combo2[1]->count(), 0);
        QCOMPARE(w->Combo2[2]->count(), 0);
    }

    // The notice is on screen before the first row is copied, and the bar says "busy" all along.
    void queryPaintsTheProgressPanelBeforeTheFill_data() {
        // Further scores put into the table, so that the fill is also seen over a long run.
        QTest::addColumn<int>("more");     // scores beyond the four
        QTest::addColumn<bool>("refill");  // the grid shows an earlier query's rows
        QTest::newRow("first query") << 0 << false;
        QTest::newRow("grid already filled") << 0 << true;
        QTest::newRow("a long fill") << 1500 << false;
    }
    void queryPaintsTheProgressPanelBeforeTheFill() {
        QFETCH(int, more);
        QFETCH(bool, refill);
        School();
        if (more > 0) {
            db_->Exec(QStringLiteral(
                          "with recursive n(i) as (select 1 union all select i + 1 from n where "
                          "i < %1) insert into score_Form select printf('m%013d', i), '2007-1', "
                          "'c1', 's1', '数学', '75' from n")
                          .arg(more));
        }
        auto w = Open();
        if (refill) QueryAll(*w);
        // The four scores of School, the added ones and the header: 1505 in the long case.
        const int rows = 4 + more + 1;
        // At each paint of one of the three widgets the log notes the grid's row count, the bar's
        // value and the bar's maximum, in this order; the expected states below rely on it.
        fixture::PaintLog log({w->Frame1, w->Label4, w->ProgressBar1}, [&w] {
            return QList<int>{w->MSFlexGrid1->rows(), w->ProgressBar1->value(),
                              w->ProgressBar1->maximum()};
        });
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(w->MSFlexGrid1->rows(), rows);
        // Painted while the grid held its header row alone: before the first row was copied.
        const QList<int> beforeFill = {1, 1, rows};
        for (const char* name : {"Frame1", "Label4", "ProgressBar1"})
            QVERIFY2(log.statesOf(name).contains(beforeFill), name);
        // Leaves out the grid's row count, which may change from one paint to the next; the bar's
        // value and maximum must not.
        for (const QList<int>& state : log.statesOf("ProgressBar1"))
            QCOMPARE(state.mid(1), (QList<int>{1, rows}));
        QCOMPARE(w->ProgressBar1->maximum(), rows);
        QCOMPARE(w->ProgressBar1->value(), 1);
    }

    // A deleted score leaves a marked row in the grid. A new query builds the grid from the table
    // again, so the mark goes and the three remaining scores are shown.
    void secondQueryDropsDeletedRows() {
        School();
        auto w = Open();
        QueryAll(*w);
        Switch(*w, 3);
        ClickGridRow(*w, 2);
        const QString key = w->Text4[0]->text();
        QTest::mouseClick(w->Command7, Qt::LeftButton);
        // Index 1 is grid row 2, as GridRows does not count the header.
        QCOMPARE(GridRows(*w->MSFlexGrid1).at(1), QStringList(6, kDeleted));
        QueryAll(*w);
        QCOMPARE(GridKeys(*w).size(), 3);
        QVERIFY(!GridKeys(*w).contains(kDeleted));
        QVERIFY(!GridKeys(*w).contains(key));
    }

    // ---- Modify and delete ---------------------------------------------------------------------

    void gridClickOnTheHeaderOnlyDoesNothing() {
        // With no query run yet, the grid has nothing but its header, and neither a click in its
        // empty area nor its clicked signal may fill a panel.
        School();
        auto w = Open();
        Switch(*w, 2);
        QTest::mouseClick(w->MSFlexGrid1->viewport(), Qt::LeftButton);
        // As the grid raises it when its header row is current.
        Q_EMIT w->MSFlexGrid1->clicked();
        QCOMPARE(w->Text3[0]->text(), QString());
        QCOMPARE(w->Text3[1]->text(), QString());
        QCOMPARE(w->Combo3[0]->count(), 0);
        QCOMPARE(w->Text4[0]->text(), QString());
        QVERIFY(recorder_->entries().isEmpty());
    }

    // One click serves the modify and the delete panel together, whatever the mode, so both are
    // checked after it.
    void gridClickFillsBothPanels() {
        School();
        auto w = Open();
        QueryAll(*w);
        const int row = GridKeys(*w).indexOf("k4") + 1;
        ClickGridRow(*w, row);  // in query mode too
        QCOMPARE(w->Text3[0]->text(), "k4");
        QCOMPARE(w->Text3[1]->text(), QString());
        // The score's own class comes first, then the others; c2 is not listed twice although its
        // class row is stored with a blank behind it.
        QCOMPARE(ListItems(*w->Combo3[0]), (QStringList{"c2", "c1", "c3"}));
        QCOMPARE(w->Combo3[0]->text(), "c2");
        QCOMPARE(ListItems(*w->Combo3[1]), QStringList{"s3"});
        QCOMPARE(w->Combo3[1]->text(), "s3");
        QCOMPARE(w->Combo3[2]->text(), "数学");
        QCOMPARE(w->Text3[2]->text(), "60");
        QCOMPARE(w->Text4[0]->text(), "k4");
        QCOMPARE(w->Combo4[0]->text(), "c2");
        QCOMPARE(w->Combo4[1]->text(), "s3");
        QCOMPARE(w->Combo4[2]->text(), "数学");
        QCOMPARE(w->Text4[2]->text(), "60");
        QVERIFY(recorder_->entries().isEmpty());
        // The next mode switch empties them again.
        Switch(*w, 2);
        QCOMPARE(w->Text3[0]->text(), QString());
        QCOMPARE(w->Text4[0]->text(), QString());
    }

    // A modify stores the new values under the old key, updates the same grid row and then empties
    // the panel, which takes the choice of the row away.
    void modifyScoreKeepsTheKeyAndEmptiesThePanel() {
        School();
        auto w = Open();
        QueryAll(*w);
        Switch(*w, 2);
        const int row = GridKeys(*w).indexOf("k2") + 1;
        ClickGridRow(*w, row);
        TypeOver(w->Text3[2], "95");
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kModified, kHint)}));
        const QStringList changed{"k2", "2006-1", "c1", "s2", "数学", "95"};
        QCOMPARE(db_->Rows("select * from score_Form where score_NO='k2'"),
                 QList<QStringList>{changed});
        QCOMPARE(Scores().size(), 4);
        QCOMPARE(GridRows(*w->MSFlexGrid1).at(row - 1), changed);
        QCOMPARE(w->Text3[0]->text(), QString());
        QCOMPARE(w->Combo3[0]->count(), 0);
        QCOMPARE(w->Text3[2]->text(), QString());

        // The second click shows that the choice is gone: without a key in the panel nothing is
        // saved, and the focus goes to the grid for a new choice.
        recorder_->clear();
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("清选择要修改的纪录!", kHint)}));
        QCOMPARE(QApplication::focusWidget(), w->MSFlexGrid1);
    }

    // The duplicate test of a modify compares with the other scores and passes over the one being
    // changed.
    void modifyTakingAnotherRowsValuesIsRefused() {
        School();
        auto w = Open();
        QueryAll(*w);
        Switch(*w, 2);
        ClickGridRow(*w, GridKeys(*w).indexOf("k1") + 1);
        const auto before = Scores();
        // k2 holds 2006-1, c1, s2, 数学.
        QVERIFY(Pick(w->Combo3[0], "c1"));
        // s2 is in the list because the class was chosen again just before; the click on k1 had
        // listed s1 alone.
        QVERIFY(Pick(w->Combo3[1], "s2"));
        QVERIFY(Pick(w->Combo3[2], "数学"));
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kDuplicate, kWarning)}));
        QCOMPARE(w->Text3[2]->text(), QString());
        QCOMPARE(QApplication::focusWidget(), w->Combo3[0]);
        QCOMPARE(w->Text3[0]->text(), "k1");
        QCOMPARE(w->Combo3[1]->text(), "s2");
        QCOMPARE(Scores(), before);

        // Its own values back again are no conflict.
        recorder_->clear();
        QVERIFY(Pick(w->Combo3[1], "s1"));
        // The refusal emptied the score box, so a score has to be typed again before this save can
        // go through.
        TypeOver(w->Text3[2], "91");
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kModified, kHint)}));
        QCOMPARE(db_->Rows("select * from score_Form where score_NO='k1'"),
                 (QList<QStringList>{{"k1", "2006-1", "c1", "s1", "数学", "91"}}));
    }

    // The row stays in the grid after the delete, marked in all its cells, so the rows below it
    // keep their numbers.
    void deleteMarksTheRowAndEmptiesThePanel() {
        School();
        auto w = Open();
        QueryAll(*w);
        Switch(*w, 3);
        // Nothing has been clicked since the switch, so there is no key to delete by; the window
        // asks for a row and the table stays at four scores.
        QTest::mouseClick(w->Command7, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg("清选择要删除的纪录!", kHint)}));
        QCOMPARE(QApplication::focusWidget(), w->MSFlexGrid1);
        QCOMPARE(Scores().size(), 4);

        recorder_->clear();
        const int row = GridKeys(*w).indexOf("k3") + 1;
        ClickGridRow(*w, row);
        QTest::mouseClick(w->Command7, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kModified, kHint)}));
        QCOMPARE(db_->Value("select count(*) from score_Form where score_NO='k3'"), "0");
        QCOMPARE(Scores().size(), 3);
        QCOMPARE(GridRows(*w->MSFlexGrid1).at(row - 1), QStringList(6, kDeleted));
        for (TextBox* box : w->Text4) QCOMPARE(box->text(), QString());
        for (ComboBox* list : w->Combo4) QCOMPARE(list->count(), 0);

        // A row marked deleted has no key left to choose.
        ClickGridRow(*w, row);
        QCOMPARE(w->Text4[0]->text(), QString());
        QCOMPARE(w->Combo4[0]->count(), 0);
    }

    // The grid cannot scroll past its last row, so an added row ends at the bottom of the
    // last page, and a modified row in the middle comes to the top.
    void writtenRowIsScrolledIntoView_data() {
        QTest::addColumn<bool>("modify");
        QTest::newRow("add") << false;
        QTest::newRow("modify") << true;
    }
    void writtenRowIsScrolledIntoView() {
        QFETCH(bool, modify);
        School();
        for (int i = 0; i < 60; ++i) {
            // Sixty more rows make the grid longer than one page; without them there would be
            // nothing to scroll.
            db_->Exec("insert into score_Form values (?, 'old', 'c3', ?, '物理', '1')",
                      {QString("m%1").arg(i), QString("x%1").arg(i)});
        }
        auto w = Open();
        QueryAll(*w);
        QCOMPARE(w->MSFlexGrid1->topRow(), 1);
        if (modify) {
            Switch(*w, 2);
            w->MSFlexGrid1->setTopRow(30);
            ClickGridRow(*w, 30);
            TypeOver(w->Text3[2], "2");
            QTest::mouseClick(w->Command5, Qt::LeftButton);
            // Row 30 was on top already and must stay there. The second round starts from the top
            // of the grid, and its row 2 has to move up by one.
            QCOMPARE(w->MSFlexGrid1->topRow(), 30);
            w->MSFlexGrid1->setTopRow(1);
            ClickGridRow(*w, 2);
            TypeOver(w->Text3[2], "3");
            QTest::mouseClick(w->Command5, Qt::LeftButton);
            QCOMPARE(w->MSFlexGrid1->topRow(), 2);
        } else {
            AddMathsScore(*w, "new", "4");
            forms::FlexGrid* grid = w->MSFlexGrid1;
            // The header, the 4 scores of School, the 60 above and the new one make 66.
            QCOMPARE(grid->rows(), 66);
            QVERIFY(grid->topRow() > 40);
            // The model does not count the header: of 66 grid rows the last has model index 64,
            // hence the 2 subtracted.
            const QRect last = grid->visualRect(grid->model()->index(grid->rows() - 2, 1));
            QVERIFY(grid->viewport()->rect().contains(last));
        }
        QCOMPARE(recorder_->entries().size(), modify ? 2 : 1);
    }

    void twoGridRowsWithOneKey_data() {
        QTest::addColumn<bool>("modify");
        QTest::newRow("modify") << true;
        QTest::newRow("delete") << false;
    }
    // With a key that stands twice, the database and the grid behave differently: a save reaches
    // both stored rows but just one grid row.
    void twoGridRowsWithOneKey() {
        QFETCH(bool, modify);
        School();
        // k3 takes over the key k1, so two different scores now share it.
        db_->Exec("update score_Form set score_NO='k1' where score_NO='k3'");
        auto w = Open();
        QueryAll(*w);
        const QStringList keys = GridKeys(*w);
        const int upper = keys.indexOf("k1") + 1;
        const int lower = keys.lastIndexOf("k1") + 1;
        QVERIFY(upper < lower);
        const QStringList upperCells = GridRows(*w->MSFlexGrid1).at(upper - 1);
        Switch(*w, modify ? 2 : 3);
        ClickGridRow(*w, upper);
        if (modify) {
            TypeOver(w->Text3[2], "99");
            QTest::mouseClick(w->Command5, Qt::LeftButton);
        } else {
            QTest::mouseClick(w->Command7, Qt::LeftButton);
        }
        QCOMPARE(recorder_->entries(), (Messages{Msg(kModified, kHint)}));
        QStringList expected = upperCells;
        expected[5] = "99";
        const auto stored = db_->Rows("select * from score_Form where score_NO='k1'");
        // A modify removes both rows of the key and inserts one, with the values of the clicked
        // row and the new score; a delete leaves none.
        QCOMPARE(stored, modify ? QList<QStringList>{expected} : QList<QStringList>());
        // The upper row was clicked, yet the lower one changes: the window takes the last grid row
        // with the key, not the current one.
        QCOMPARE(GridRows(*w->MSFlexGrid1).at(upper - 1), upperCells);
        QCOMPARE(GridRows(*w->MSFlexGrid1).at(lower - 1),
                 modify ? expected : QStringList(6, kDeleted));
    }

    // Each cancel button empties its own panel. A click in query mode has filled both, so the
    // delete panel must still be full after the modify panel's cancel.
    void cancelsEmptyTheirPanels() {
        School();
        auto w = Open();
        QueryAll(*w);
        ClickGridRow(*w, 1);
        QTest::mouseClick(w->Command6, Qt::LeftButton);
        for (TextBox* box : w->Text3) QCOMPARE(box->text(), QString());
        for (ComboBox* list : w->Combo3) QCOMPARE(list->count(), 0);
        QVERIFY(!w->Text4[0]->text().isEmpty());
        QTest::mouseClick(w->Command8, Qt::LeftButton);
        for (TextBox* box : w->Text4) QCOMPARE(box->text(), QString());
        for (ComboBox* list : w->Combo4) QCOMPARE(list->count(), 0);
        // The query cancel empties the criteria.
        Switch(*w, 1);
        TypeOver(w->Text2[1], "2006");
        QVERIFY(Pick(w->Combo2[0], "c1"));
        QTest::mouseClick(w->Command4, Qt::LeftButton);
        QCOMPARE(w->Text2[1]->text(), QString());
        QCOMPARE(w->Combo2[0]->listIndex(), -1);
        QCOMPARE(w->Combo2[1]->count(), 0);
        QVERIFY(recorder_->entries().isEmpty());
    }

    // ---- A write the database refuses ----------------------------------------------------------

    void refusedWrite_data() {
        QTest::addColumn<bool>("modify");
        QTest::newRow("add") << false;
        QTest::newRow("modify") << true;
    }
    void refusedWrite() {
        QFETCH(bool, modify);
        School();
        // Refusing inserts is enough for both cases, since a modify also inserts its new row. The
        // old row must then come back with the failed write.
        db_->Exec(
            "create trigger refuse before insert on score_Form "
            "begin select raise(abort, 'refused'); end");
        auto w = Open();
        QueryAll(*w);
        const auto before = Scores();
        const auto gridBefore = GridRows(*w->MSFlexGrid1);
        if (modify) {
            Switch(*w, 2);
            ClickGridRow(*w, 1);
            TypeOver(w->Text3[2], "1");
            QTest::mouseClick(w->Command5, Qt::LeftButton);
        } else {
            AddMathsScore(*w, "2006-9", "1");
        }
        // One warning with the reason, no success, the old row kept, the boxes untouched.
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().first().title, kWarning);
        QVERIFY(recorder_->entries().first().text.startsWith("查询错误: "));
        QVERIFY(recorder_->entries().first().text.contains("refused"));
        // Compares the rows in their stored order, so a modify that lost the old row would show
        // here.
        QCOMPARE(Scores(), before);
        QCOMPARE(GridRows(*w->MSFlexGrid1), gridBefore);
        QCOMPARE((modify ? w->Text3[2] : w->Text1[2])->text(), "1");
        if (modify) QVERIFY(!w->Text3[0]->text().isEmpty());
        // The drawn key is kept for the next try; a new one comes after a successful save or a
        // cancel.
        if (!modify) QCOMPARE(w->Text1[0]->text(), KeyNumber(10));
    }

    // ---- A check the database cannot answer --------------------------------------------------

    void failedCheckWritesNothing_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("column");
        // The duplicate test searches by period, the key test by key; breaking one column makes
        // just that check fail.
        QTest::newRow("add, duplicate test") << false << "score_Per";
        QTest::newRow("add, key test") << false << "score_NO";
        QTest::newRow("modify, conflict test") << true << "score_Per";
    }
    void failedCheckWritesNothing() {
        QFETCH(bool, modify);
        QFETCH(QString, column);
        School();
        FailReadsOf(column);
        // Taken after FailReadsOf, so the fillers and the damaged row are part of the comparison.
        const auto before = db_->Rows("select * from score_Rows order by rowid");
        auto w = Open();
        if (modify) {
            // The scores of one class: a list that holds the damaged row fails whole.
            Switch(*w, 1);
            QVERIFY(Pick(w->Combo2[0], "c1"));
            QTest::mouseClick(w->Command3, Qt::LeftButton);
            Switch(*w, 2);
            ClickGridRow(*w, 1);
            QCOMPARE(w->Text3[0]->text(), "k1");
            TypeOver(w->Text3[2], "1");
            // Drops what came before, so the single warning counted below belongs to the save.
            recorder_->clear();
            QTest::mouseClick(w->Command5, Qt::LeftButton);
        } else {
            // No score has the period 2006-9, so the search runs through all the rows and reaches
            // the damaged one.
            AddMathsScore(*w, "2006-9", "1");
        }
        // The one warning tells why; no success follows, and the table is as it was.
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().first().title, kWarning);
        QVERIFY(recorder_->entries().first().text.contains("integer overflow"));
        QCOMPARE(db_->Rows("select * from score_Rows order by rowid"), before);
    }

    // ---- The grid's export -------------------------------------------------------------------

    // What the grid exports, the import takes back as the scores they are: texts a
    // spreadsheet would take for formulas included. In a workbook the scores are numbers.
    void exportedGridImportsBackUnchanged_data() {
        QTest::addColumn<forms::GridFile>("kind");
        QTest::newRow("csv") << forms::GridFile::Csv;
        QTest::newRow("xlsx") << forms::GridFile::Excel;
    }
    void exportedGridImportsBackUnchanged() {
        QFETCH(forms::GridFile, kind);
        // The values start with =, +, @ and ', the signs that could turn a text into a formula or
        // get lost on the way through a spreadsheet.
        db_->Exec("insert into class_Form values ('=c1', '一班', '', ''), ('c2', '二班', '', '')");
        db_->Exec(
            "insert into student_Form (student_NO, student_Cla) values ('+861', '=c1'), "
            "('0012', 'c2')");
        db_->Exec("insert into class_Cour values ('=c1', '@数学'), ('c2', ?)", {"'-英语"});
        db_->Exec("insert into course_Form values ('@数学', ''), (?, '')", {"'-英语"});
        // "0012" and "007" would lose their zeros if they were written as numbers, and "'+2006"
        // already has an apostrophe of its own that must survive.
        const QList<QStringList> scores = {{"k1", "=2006-1", "=c1", "+861", "@数学", "90.5"},
                                           {"k2", "'+2006", "c2", "0012", "'-英语", "007"},
                                           {"k3", "2006", "c2", "0012", "'-英语", "100"}};
        for (const QStringList& row : scores)
            db_->Exec("insert into score_Form values (?, ?, ?, ?, ?, ?)", row);
        auto w = Open();
        QueryAll(*w);
        QCOMPARE(GridRows(*w->MSFlexGrid1), scores);
        QTemporaryDir dir;
        const QString file =
            dir.filePath(kind == forms::GridFile::Excel ? "scores.xlsx" : "scores.csv");
        // The file name has to be ready before the export starts, because the export asks for it.
        answers_->save(file);
        forms::ExportGrid(w->MSFlexGrid1, kind);
        recorder_->clear();
        if (kind == forms::GridFile::Excel) {
            const QString text = QStringLiteral("inlineStr");
            // mid(1) skips the header. Five columns remain, as the hidden key is not exported. A
            // cell without a type is a number in a workbook: 90.5 and 100 are numbers, while 007
            // stays a text.
            QCOMPARE(readback::ReadXlsx(file).types.mid(1),
                     (QList<QStringList>{{text, text, text, text, ""},
                                         {text, text, text, text, text},
                                         {text, text, text, text, ""}}));
        }

        imports::Options options;
        options.kind = imports::Kind::Scores;
        options.existing = imports::Existing::Update;
        QString error;
        const std::optional<imports::Report> report = fixture::ImportGuessed(file, options, error);
        QVERIFY2(report, qPrintable(error));
        QVERIFY2(report->refused.empty(), qPrintable(imports::RefusalLines(*report).join(u'\n')));
        QCOMPARE(report->outcome, imports::Outcome::Written);
        // All three rows equal what is stored, so even with Update there is nothing to change; a
        // text altered on the way would be refused or not skipped.
        QCOMPARE(report->skipped, 3);
        // The file carries no keys, so finding k1 to k3 in place also shows that the import did
        // not write the rows anew.
        QCOMPARE(Scores(), scores);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestScores)
#include "test_frmscoi.moc"
