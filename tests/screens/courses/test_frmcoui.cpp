/*
 * Works the course screen with clicks and keys and checks its two lists, its boxes and the tables
 * behind them. List2 shows the catalogue from course_Form, List1 the courses that class_Cour holds
 * for the class picked in Combo1, and the four Label3 arrows change the second by way of the
 * first. The two Text1 boxes hold a course name and its note, for looking up or adding a catalogue
 * entry. Tests fill the tables before opening the window; a table changed after that is meant to
 * catch the screen with old lists or to make its next query fail.
 */
#include <QApplication>
#include <QTest>
#include <memory>

#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "screens/courses/frmcoui.h"

using fixture::ListItems;
using fixture::Messages;
using fixture::Msg;
using Rows = QList<QStringList>;

namespace {

const QString kNoClasses = "请先进行班级设置!";
// The blank at the front belongs to the message; the comparison is exact, so dropping it would
// fail the tests.
const QString kNameMissing = " 课程名称不能为空!";
const QString kNameExists = "此课程名称已经存在!";
const QString kCourseAdded = "课程信息添加成功!";
const QString kCourseDeleted = "课程信息已经删除!";

// A class's list in no particular order (the database is asked for none).
QStringList Sorted(QStringList texts) {
    // The parameter is a copy, so sorting in place leaves the caller's list as it was.
    texts.sort();
    return texts;
}

// Clicks the line of the list that reads `text`, as the operator does.
void ClickItem(forms::ListBox* list, const QString& text) {
    // Only whole-text matches count, and if a text occurs twice the first line is clicked.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // qFatal ends the whole run rather than failing one test: a missing line means the test's own
    // setup is wrong.
    if (found.isEmpty()) qFatal("no line %s in the list", qPrintable(text));
    // The click goes to the viewport because visualItemRect answers in viewport coordinates. The
    // line must be in view for its centre to be hit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

}  // namespace

// Class lists are compared through Sorted on both sides, as they have no set order. The catalogue
// is compared unsorted, so its order is part of what is tested.
class TestFrmcoui : public fixture::ScreenTest {
    Q_OBJECT

    // Two classes (the first stored with blanks around its number), a catalogue of three and
    // some course lists; the second class's list must never be touched by the first's arrows.
    void FillSchool() {
        // The class is stored as ' C1 ' but its courses are filed under 'C1', so the screen finds
        // them only if it trims the class number.
        db_->Exec(
            "insert into class_Form values (' C1 ', '一班', '王', ''), ('C2', '二班', '李', '')");
        // The three notes cover the three cases: a text, a null and an empty string.
        db_->Exec(
            "insert into course_Form values ('高数', '必修课'), ('英语', null), ('体育', '')");
        // 旧课 is in the list of C1 but not in the catalogue. It shows whether an action replaces
        // the list or merely adds to it.
        db_->Exec("insert into class_Cour values ('C1', '英语'), ('C1', '旧课'), ('C2', '英语')");
    }
    std::unique_ptr<screens::frmcoui> Open() { return OpenWindow<screens::frmcoui>(); }
    // Reads the table and not List1, so a test can tell a change that was stored from one that is
    // only displayed.
    QStringList ClassCourses(const QString& classNo) const {
        QStringList names;
        for (const QStringList& row :
             db_->Rows("select course_Name from class_Cour where class_NO=?", {classNo}))
            names << row.value(0);
        return Sorted(names);
    }
    // Index 0 gives the class the selected catalogue course, 1 gives it the whole catalogue, 2
    // takes away the course selected in List1 and 3 takes away all of them.
    static void ClickArrow(screens::frmcoui& w, int index) {
        QTest::mouseClick(w.Label3[index], Qt::LeftButton);
    }

  private Q_SLOTS:
    void withoutClassesTellsOnceAndStillListsTheCatalogue() {
        db_->Exec("insert into course_Form values ('高数', ''), (' 英语 ', '')");
        auto w = Open();
        QCOMPARE(w->windowTitle(), "课程信息->设  置");
        QCOMPARE(recorder_->entries(), Messages{Msg(kNoClasses, "提示")});
        QCOMPARE(w->Combo1->count(), 0);
        // One name was stored as ' 英语 ', so the catalogue list trims what it shows.
        QCOMPARE(ListItems(*w->List2), QStringList({"高数", "英语"}));
        QCOMPARE(w->List2->listIndex(), -1);

        ClickItem(w->List2, "高数");
        // With no class to work on, the four arrows must neither write a row nor add a second
        // message to the one from opening.
        for (int arrow = 0; arrow < 4; ++arrow) ClickArrow(*w, arrow);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(ListItems(*w->List1), QStringList());
        QCOMPARE(db_->Value("select count(*) from class_Cour"), "0");
    }

    void opensOnTheFirstClassWithItsCourses() {
        FillSchool();
        auto w = Open();
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(w->Combo1->count(), 2);
        QCOMPARE(w->Combo1->text(), "C1");
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"英语", "旧课"}));
        QCOMPARE(ListItems(*w->List2), QStringList({"高数", "英语", "体育"}));
        QCOMPARE(QApplication::focusWidget(), w->List1);
        QVERIFY(w->Text1[1]->locked());

        // Picking the other class shows its list instead.
        w->Combo1->setListIndex(1);
        // Choosing a class from code refills List1 just as a choice by the operator would; 旧课
        // belongs to C1 and must be gone.
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"英语"}));
    }

    void noteLookupLocksAKnownCourseAndOpensANewOne() {
        FillSchool();
        auto w = Open();
        ClickItem(w->List2, "高数");
        QCOMPARE(w->Text1[0]->text(), "高数");
        QCOMPARE(w->Text1[1]->text(), "必修课");
        QVERIFY(w->Text1[1]->locked());

        // One more character makes a name the catalogue does not have, so the note is emptied and
        // unlocked for a new course. The Backspace below restores the known name, and with it the
        // stored note and the lock.
        QTest::keyClicks(w->Text1[0]->editor(), "x");
        QCOMPARE(w->Text1[1]->text(), QString());
        QVERIFY(!w->Text1[1]->locked());
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Backspace);
        QCOMPARE(w->Text1[1]->text(), "必修课");
        QVERIFY(w->Text1[1]->locked());

        // A null note shows as empty, and is still a known course.
        ClickItem(w->List2, "英语");
        QCOMPARE(w->Text1[1]->text(), QString());
        QVERIFY(w->Text1[1]->locked());
    }

    void addRefusesMissingAndExistingNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << "" << kNameMissing << "提示";
        // Stored, a name of blanks would be an empty course no one could select or delete.
        QTest::newRow("blanks only") << "   " << kNameMissing << "提示";
        QTest::newRow("existing") << "体育" << kNameExists << "警告";
        // The blanks do not make this a new name: the check for an existing course compares the
        // trimmed text.
        QTest::newRow("existing, with blanks") << " 体育 " << kNameExists << "警告";
    }
    void addRefusesMissingAndExistingNames() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, title);
        FillSchool();
        auto w = Open();
        w->Text1[0]->setText(name);
        // For an existing name the lookup has already locked the note, so a new note is entered
        // only for the empty and blank names.
        if (!w->Text1[1]->locked()) w->Text1[1]->setText("新备注");
        // Whatever the note holds now, looked up or entered, must still be there after the
        // refusal. Remembering it lets one check serve all the data rows.
        const QString note = w->Text1[1]->text();
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        QCOMPARE(db_->Value("select count(*) from course_Form"), "3");
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
        QCOMPARE(w->Text1[0]->text(), name);
        QCOMPARE(w->Text1[1]->text(), note);
    }

    void addStoresTheTrimmedCourse_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("stored");
        QTest::newRow("with a note") << "  理科 "
                                     << "理科";
        QTest::newRow("without a note") << ""
                                        << "";
    }
    void addStoresTheTrimmedCourse() {
        QFETCH(QString, note);
        QFETCH(QString, stored);
        FillSchool();
        auto w = Open();
        w->Text1[0]->setText(" 物理 ");
        QVERIFY(!w->Text1[1]->locked());
        w->Text1[1]->setText(note);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(kCourseAdded, "提示")});
        // The query asks for the name without blanks, so it finds the row only if the name was
        // trimmed before it was stored.
        QCOMPARE(db_->Rows("select * from course_Form where course_Name='物理'"),
                 Rows({{"物理", stored}}));
        QCOMPARE(w->Text1[0]->text(), QString());
        QCOMPARE(w->Text1[1]->text(), QString());
        // Emptying the boxes after the add must leave the note open, ready for the next new
        // course.
        QVERIFY(!w->Text1[1]->locked());
        // The new course joins at the end, after the three from the fill, and no line is selected.
        QCOMPARE(ListItems(*w->List2), QStringList({"高数", "英语", "体育", "物理"}));
        QCOMPARE(w->List2->listIndex(), -1);
    }

    void givingTheSameCourseTwiceKeepsOneRow() {
        FillSchool();
        auto w = Open();
        ClickItem(w->List2, "高数");
        ClickArrow(*w, 0);
        // The repeated click must be silent and leave a single 高数 row; the comparisons below would
        // show a second copy in the table or in the list.
        ClickArrow(*w, 0);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(ClassCourses("C1"), Sorted({"英语", "旧课", "高数"}));
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"英语", "旧课", "高数"}));
        QCOMPARE(ClassCourses("C2"), Sorted({"英语"}));
    }

    void everyCourseReplacesTheListAndTakingAllEmptiesIt() {
        FillSchool();
        auto w = Open();
        ClickArrow(*w, 1);
        QVERIFY(recorder_->entries().isEmpty());
        // The result is the catalogue and nothing else: 旧课 has gone, which proves that the old
        // list was removed first.
        QCOMPARE(ClassCourses("C1"), Sorted({"高数", "英语", "体育"}));
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"高数", "英语", "体育"}));

        ClickArrow(*w, 3);
        QCOMPARE(ClassCourses("C1"), QStringList());
        QCOMPARE(ListItems(*w->List1), QStringList());
        // Both arrows worked on C1 alone, so the one course of C2 is still there.
        QCOMPARE(ClassCourses("C2"), Sorted({"英语"}));
        QVERIFY(recorder_->entries().isEmpty());
    }

    void everyCourseFromAnEmptyCatalogueEmptiesTheList() {
        FillSchool();
        db_->Exec("delete from course_Form");
        auto w = Open();
        ClickArrow(*w, 1);
        QCOMPARE(recorder_->entries(), Messages{Msg(kNoClasses, "提示")});
        // Replacing the list by an empty catalogue removes the two old courses and puts nothing in
        // their place.
        QCOMPARE(ClassCourses("C1"), QStringList());
        QCOMPARE(ListItems(*w->List1), QStringList());
    }

    // The delete and the appends are one change: when the catalogue cannot be read, the
    // class keeps its list.
    void everyCourseKeepsTheOldListWhenTheCatalogueFails() {
        FillSchool();
        auto w = Open();
        // Dropped only after opening, so the window has its lists and the arrow's own query is the
        // first to meet the missing table.
        db_->Exec("drop table course_Form");
        ClickArrow(*w, 1);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().first().title, "警告");
        QVERIFY(recorder_->entries().first().text.startsWith("查询错误: "));
        // The old courses can still be here only if the delete was undone or never took effect, so
        // the change is kept whole or not at all.
        QCOMPARE(ClassCourses("C1"), Sorted({"英语", "旧课"}));
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"英语", "旧课"}));
    }

    void takingTheSelectedCourseAway() {
        FillSchool();
        auto w = Open();
        // Written behind the screen's back: the arrow's refill shows it.
        db_->Exec("insert into class_Cour values ('C1', '体育')");
        // Nothing is selected in List1 yet, so the arrow takes no course away; it only reads the
        // list again, which brings in the row just inserted.
        ClickArrow(*w, 2);
        QCOMPARE(ClassCourses("C1"), Sorted({"英语", "旧课", "体育"}));
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"英语", "旧课", "体育"}));

        ClickItem(w->List1, "英语");
        ClickArrow(*w, 2);
        QCOMPARE(ClassCourses("C1"), Sorted({"旧课", "体育"}));
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"旧课", "体育"}));
        // 英语 was in the lists of both classes. It must leave C1 alone, so the delete has to match
        // the class as well as the course.
        QCOMPARE(ClassCourses("C2"), Sorted({"英语"}));
        QVERIFY(recorder_->entries().isEmpty());
    }

    void deletingACourseLeavesTheClassListsAlone() {
        FillSchool();
        auto w = Open();
        ClickItem(w->List2, "英语");
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(kCourseDeleted, "提示")});
        // Ordering by rowid gives the order of insertion, which keeps this comparison stable
        // without sorting.
        QCOMPARE(db_->Rows("select course_Name from course_Form order by rowid"),
                 Rows({{"高数"}, {"体育"}}));
        QCOMPARE(ListItems(*w->List2), QStringList({"高数", "体育"}));
        QCOMPARE(w->List2->listIndex(), -1);
        // 英语 has left the catalogue but stays in the list of C1, so a class may hold a course that
        // the catalogue no longer has.
        QCOMPARE(ClassCourses("C1"), Sorted({"英语", "旧课"}));
        QCOMPARE(Sorted(ListItems(*w->List1)), Sorted({"英语", "旧课"}));
        QCOMPARE(w->Text1[0]->text(), "英语");

        // With the selection gone, the button does nothing at all.
        recorder_->clear();
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(db_->Value("select count(*) from course_Form"), "2");
    }

    void deleteWithNothingSelectedDoesNothing() {
        FillSchool();
        auto w = Open();
        // The name box holds a known course, yet nothing may be deleted: the button goes by the
        // selection in List2, not by the box.
        w->Text1[0]->setText("高数");
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(db_->Value("select count(*) from course_Form"), "3");
    }

    void aFailedDeleteIsNotReportedAsDone() {
        FillSchool();
        auto w = Open();
        ClickItem(w->List2, "英语");
        // Renaming makes the screen's delete fail as a drop would, but keeps the rows, so they can
        // be counted under the new name at the end.
        db_->Exec("alter table course_Form rename to course_Gone");
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().first().title, "警告");
        QVERIFY(recorder_->entries().first().text.startsWith("查询错误: "));
        QCOMPARE(db_->Value("select count(*) from course_Gone"), "3");
    }

    void hoverPaintsOneArrowWhiteUntilTheBareWindow() {
        FillSchool();
        auto w = Open();
        const QColor grey = forms::LayoutColor(0x00C0C0C0);
        const QColor white = forms::LayoutColor(0x00FFFFFF);
        auto colour = [&](int i) { return w->Label3[i]->palette().color(QPalette::Window); };
        QTest::mouseMove(w->Label3[1]);
        // A simulated mouse move may reach the label only after more events have run, so the
        // colour is polled instead of read once.
        QTRY_COMPARE(colour(1), white);
        QCOMPARE(colour(0), grey);
        QTest::mouseMove(w->Label3[2]);
        QTRY_COMPARE(colour(2), white);
        // Arrow 1 stays white although the pointer has moved on to arrow 2; leaving an arrow does
        // not paint it grey again.
        QCOMPARE(colour(1), white);
        // Lists, boxes and frames leave the arrows as they are.
        QTest::mouseMove(w->List2->viewport());
        QTest::mouseMove(w->Text1[0]->editor());
        // Aims at the lower left corner of the frame, five pixels in from both edges, to hit the
        // frame itself.
        QTest::mouseMove(w->Label7[2], QPoint(5, w->Label7[2]->height() - 5));
        // The colours are expected not to change, and a retrying check would pass at once. Pending
        // events must therefore run first, so that a wrong repaint would have had its chance to
        // show.
        fixture::Settle();
        QCOMPARE(colour(1), white);
        QCOMPARE(colour(2), white);
        // Between the frames lies the bare window.
        QTest::mouseMove(w.get(), QPoint(forms::Twips(60), forms::Twips(2000)));
        QTRY_COMPARE(colour(1), grey);
        for (int i = 0; i < 4; ++i) QCOMPARE(colour(i), grey);
    }

    void enterMovesOnAndFocusSelectsTheText() {
        FillSchool();
        auto w = Open();
        w->Text1[0]->setText("数学");
        w->Text1[0]->editor()->setFocus();
        // The text has two characters, so a selection length of 2 means that taking the focus
        // selected all of it.
        QCOMPARE(w->Text1[0]->selLength(), 2);
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->Text1[1]->editor());
        // 数学 is not in the catalogue, so the note is unlocked and takes the typed letters.
        QTest::keyClicks(w->Text1[1]->editor(), "ab");
        QTest::keyClick(w->Text1[1]->editor(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->Command1);
        // Enter in the note does two things: it adds the line break to the text and moves the
        // focus to the button.
        QCOMPARE(w->Text1[1]->text(), "ab\n");
        // Tab order: List1, List2, Combo1, the two boxes, the buttons.
        w->List1->setFocus();
        QTest::keyClick(w->List1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->List2);
        QTest::keyClick(w->List2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Combo1);
        QTest::keyClick(w->Combo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
        // Arriving by Tab selects the whole name too, the same as setFocus did above.
        QCOMPARE(w->Text1[0]->selLength(), 2);
    }
};

QTEST_MAIN(TestFrmcoui)
#include "test_frmcoui.moc"
