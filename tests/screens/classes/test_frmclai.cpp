/*
 * Drives the class screen with simulated clicks and keystrokes, then compares its boxes, grid and
 * messages with the rows of class_Form. A test fills the table through db_ first and opens the
 * window after, acts on a tab, and reads back both the widgets and the database. The boxes of
 * Text1 fall into groups of four that start at 0 for adding, 4 for modifying and 8 for deleting,
 * so tab index times four gives the first box of a panel. Messages land in recorder_, and an empty
 * recorder is how a test proves that the screen stayed silent.
 */
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPalette>
#include <QTest>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"

using fixture::GridRow;
using fixture::Messages;
using fixture::Msg;
using screens::frmclai;

namespace {

const QString kAllClasses = "select * from class_Form";

// Callers pass the start of a panel. With first = 4 it reads boxes 4, 5, 6 and 7, which hold
// number, name, counsellor and remark. There is no bounds check, so first must leave three more
// boxes behind it.
QStringList Boxes(const frmclai& w, int first) {
    QStringList texts;
    for (int i = first; i < first + 4; ++i) texts << w.Text1[i]->text();
    return texts;
}

// The index is 0 for add, 1 for modify and 2 for delete, the same numbering as Picture1.
void ClickTab(frmclai& w, int k) { QTest::mouseClick(w.Label2[k], Qt::LeftButton); }

// Row 0 of the grid holds the headings, so the classes count from 1: after FillTwoClasses, row 1
// is 20060101 and row 2 is 20060102.
void ClickGridRow(frmclai& w, int row) { fixture::ClickCell(*w.MSFlexGrid1, row, 1); }

// Reads the colour set in the palette, not painted pixels, so the tab checks do not depend on how
// a label is drawn.
QColor Back(const QWidget* widget) { return widget->palette().color(QPalette::Window); }

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it supplies the rows for the slot of the same stem, which then runs once per row with fresh
// QFETCH values.
class TestFrmclai : public fixture::ScreenTest {
    Q_OBJECT

    // Two classes; the second is stored with blanks around its name and no remark.
    void FillTwoClasses() {
        // No columns are named in the insert, so the values must follow the table's own order:
        // number, name, counsellor, remark. Many tests below count on exactly these two rows.
        db_->Exec("insert into class_Form values ('20060101', '软件1班', '王明', '软件工程')");
        db_->Exec("insert into class_Form values ('20060102', ' 软件2班 ', '李华', null)");
    }

    // The caller owns the window, which is destroyed when the test's pointer goes out of scope.
    // Rows that the grid should show at once must be in the table before this call.
    std::unique_ptr<frmclai> Open() { return OpenWindow<frmclai>(); }

  private Q_SLOTS:
    void opensOnTheAddTabWithTheStackedPanels() {
        auto w = Open();
        QCOMPARE(w->windowTitle(), "班级信息->添   加");
        // An empty table still leaves one grid row, the headings. The row counts in the other
        // tests therefore read as classes plus one.
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 0),
                 (QStringList{"班级编号", "班级名称", "导员姓名", "备注信息"}));
        QCOMPARE(w->MSFlexGrid1->colWidth(3), 6000);
        QCOMPARE(Back(w->Label2[0]), QColor(255, 255, 255));
        QCOMPARE(Back(w->Label2[1]), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(w->Picture1[0]->isVisible());
        QVERIFY(!w->Picture1[1]->isVisible() && !w->Picture1[2]->isVisible());
        // The three panels lie on top of one another, so changing the tab is purely a matter of
        // which one is visible.
        QCOMPARE(w->Picture1[1]->pos(), w->Picture1[0]->pos());
        QCOMPARE(w->Picture1[2]->pos(), w->Picture1[0]->pos());
        QVERIFY(!w->Command3->isEnabled() && !w->Command5->isEnabled());
        // The focus sits in the inner editor of a text box, not in the box widget, which is why
        // focus checks and key events here go through editor().
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
        QVERIFY(recorder_->entries().isEmpty());
    }

    void opensFromTheMenuWithTheFocusInTheFirstBox() {
        // The cast fixes the lambda's return type as forms::Form*; without it the lambda would
        // return frmclai*.
        core::frmMain main({{"claiMenu", "班级信息管理", 45, 435,
                             [] { return static_cast<forms::Form*>(new frmclai); }}});
        QVERIFY(fixture::ShowActive(&main));
        fixture::Find<QAction>(&main, "claiMenu")->trigger();
        QMdiSubWindow* sub = main.OpenScreen("claiMenu");
        QVERIFY(sub);
        auto* w = qobject_cast<frmclai*>(sub->widget());
        QVERIFY(w);
        QCOMPARE(sub->windowTitle(), "班级信息->添   加");
        // Focus inside a sub-window may arrive only after more events have run, so this check
        // retries instead of comparing once.
        QTRY_COMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
    }

    void gridShowsEveryClassInTableOrder() {
        FillTwoClasses();
        auto w = Open();
        QCOMPARE(w->MSFlexGrid1->rows(), 3);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1),
                 (QStringList{"20060101", "软件1班", "王明", "软件工程"}));
        // The grid shows the name with its stored blanks and turns a null remark into an empty
        // text.
        QCOMPARE(GridRow(*w->MSFlexGrid1, 2), (QStringList{"20060102", " 软件2班 ", "李华", ""}));
    }

    // The focus column is the index in Text1 of the box that should hold the focus after the
    // refusal, which is the box at fault.
    void addRefused_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("focus");
        QTest::newRow("empty number") << ""
                                      << "网络1班"
                                      << "张静"
                                      << "班级编号不能为空!"
                                      << "提示" << 0;
        QTest::newRow("empty name") << "c03"
                                    << ""
                                    << "张静"
                                    << "班级名称不能为空!"
                                    << "提示" << 1;
        QTest::newRow("empty counsellor") << "c03"
                                          << "网络1班"
                                          << ""
                                          << "导员姓名不能为空!"
                                          << "提示" << 2;
        // The stored number is C01 and the typed one is "  c01 ", so the duplicate is found only
        // if blanks are dropped and case is ignored.
        QTest::newRow("number in another case") << "  c01 "
                                                << "网络1班"
                                                << "张静"
                                                << "此班级编号已存在!"
                                                << "警告" << 0;
    }
    void addRefused() {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, teacher);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, focus);
        // The one stored class serves as the duplicate for the last data row and as the count that
        // must not grow in the others.
        db_->Exec("insert into class_Form values ('C01', '软件1班', '王明', '')");
        auto w = Open();
        QTest::keyClicks(w->Text1[0]->editor(), number);
        w->Text1[1]->setText(name);
        w->Text1[2]->setText(teacher);
        QTest::keyClicks(w->Text1[3]->editor(), "note");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        QCOMPARE(QApplication::focusWidget(), w->Text1[focus]->editor());
        // A refusal leaves the boxes exactly as entered, untrimmed: "  c01 " keeps its three
        // blanks, so the operator can correct the entry.
        QCOMPARE(Boxes(*w, 0), (QStringList{number, name, teacher, "note"}));
        QCOMPARE(db_->Rows(kAllClasses).size(), 1);
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
    }

    void addStoresTheTrimmedClassAndShowsItLast() {
        FillTwoClasses();
        auto w = Open();
        // Three of the four texts carry blanks on one side or both, and the name has one in front;
        // the row read back below must have none of them.
        QTest::keyClicks(w->Text1[0]->editor(), "  c03 ");
        w->Text1[1]->setText(" 网络1班");
        w->Text1[2]->setText("张静  ");
        QTest::keyClicks(w->Text1[3]->editor(), " new ");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("班级信息添加成功!", "提示")});
        const QStringList stored = {"c03", "网络1班", "张静", "new"};
        QCOMPARE(db_->Rows("select * from class_Form where class_NO='c03'"),
                 QList<QStringList>{stored});
        QCOMPARE(Boxes(*w, 0), (QStringList{"", "", "", ""}));
        // Headings, the two classes from the fill and the new one make four rows, so the new class
        // is expected at index 3.
        QCOMPARE(w->MSFlexGrid1->rows(), 4);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 3), stored);
    }

    // Box 4 on the modify tab, box 8 on the delete tab: each keystroke looks the number up.
    void lookupFollowsEveryKeystroke_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("box");
        QTest::newRow("modify") << 1 << 4;
        QTest::newRow("delete") << 2 << 8;
    }
    // The number grows character by character through three states: no match, match, no match
    // again. The other three boxes and the button must follow each change.
    void lookupFollowsEveryKeystroke() {
        QFETCH(int, tab);
        QFETCH(int, box);
        FillTwoClasses();
        auto w = Open();
        ClickTab(*w, tab);
        forms::PushButton* action = tab == 1 ? w->Command3 : w->Command5;
        // These seven characters begin both stored numbers yet equal neither, so a lookup by
        // prefix would fail the next check.
        QTest::keyClicks(w->Text1[box]->editor(), "2006010");
        QCOMPARE(Boxes(*w, box), (QStringList{"2006010", "", "", ""}));
        QVERIFY(!action->isEnabled());
        QTest::keyClick(w->Text1[box]->editor(), Qt::Key_2);
        // The stored values, blanks and all; a null remark shows empty.
        QCOMPARE(Boxes(*w, box), (QStringList{"20060102", " 软件2班 ", "李华", ""}));
        QVERIFY(action->isEnabled());
        // The ninth character turns a known number into an unknown one. What the match filled in
        // must vanish and the button must go off again, or the button would act on a number that
        // is not in the box's row.
        QTest::keyClick(w->Text1[box]->editor(), Qt::Key_9);
        QCOMPARE(Boxes(*w, box), (QStringList{"200601029", "", "", ""}));
        QVERIFY(!action->isEnabled());
        QVERIFY(recorder_->entries().isEmpty());
    }

    void gridClick_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("add tab") << 0;
        QTest::newRow("modify tab") << 1;
        QTest::newRow("delete tab") << 2;
    }
    void gridClick() {
        QFETCH(int, tab);
        FillTwoClasses();
        auto w = Open();
        ClickTab(*w, tab);
        // Row 2 is the class stored with blanks around its name, which makes the grid's trimmed
        // text distinguishable from the text the lookup would leave.
        ClickGridRow(*w, 2);
        const QStringList empty = {"", "", "", ""};
        // The grid's texts trimmed, over what the lookup filled in from the table.
        const QStringList shown = {"20060102", "软件2班", "李华", ""};
        QCOMPARE(Boxes(*w, 0), empty);
        // A click on the grid fills the panel of the open tab alone. On the add tab it fills
        // nothing, so the expected texts are empty in all three groups.
        QCOMPARE(Boxes(*w, 4), tab == 1 ? shown : empty);
        QCOMPARE(Boxes(*w, 8), tab == 2 ? shown : empty);
        QCOMPARE(w->Command3->isEnabled(), tab == 1);
        QCOMPARE(w->Command5->isEnabled(), tab == 2);
        QVERIFY(recorder_->entries().isEmpty());
    }

    void modifyRefused_data() {
        QTest::addColumn<int>("emptied");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << 5 << "班级名称不能为空!";
        QTest::newRow("empty counsellor") << 6 << "导员姓名不能为空!";
    }
    void modifyRefused() {
        QFETCH(int, emptied);
        QFETCH(QString, message);
        FillTwoClasses();
        // Taken before the window opens, so comparing the whole table afterwards shows that a
        // refused change wrote nothing.
        const auto before = db_->Rows(kAllClasses);
        auto w = Open();
        ClickTab(*w, 1);
        ClickGridRow(*w, 1);
        w->Text1[emptied]->setText({});
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, "提示")});
        QCOMPARE(QApplication::focusWidget(), w->Text1[emptied]->editor());
        QCOMPARE(db_->Rows(kAllClasses), before);
        // The number and the enabled button survive the refusal, so the operator can fill in the
        // missing text and click again.
        QCOMPARE(w->Text1[4]->text(), "20060101");
        QVERIFY(w->Command3->isEnabled());
    }

    void modifyKeepsTheNumberAndReplacesTheRest() {
        FillTwoClasses();
        auto w = Open();
        ClickTab(*w, 1);
        ClickGridRow(*w, 1);
        w->Text1[5]->setText(" 软件3班 ");
        w->Text1[6]->setText("赵亮");
        w->Text1[7]->setText({});
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("班级信息修改成功!", "提示")});
        const QStringList modified = {"20060101", "软件3班", "赵亮", ""};
        QCOMPARE(db_->Rows("select * from class_Form where class_NO='20060101'"),
                 QList<QStringList>{modified});
        // Still two classes: the old row must have gone when the new one was appended, otherwise
        // the count would be three.
        QCOMPARE(db_->Value("select count(*) from class_Form"), "2");
        QCOMPARE(w->MSFlexGrid1->rows(), 3);
        // The appended row comes last.
        QCOMPARE(GridRow(*w->MSFlexGrid1, 2), modified);
        QCOMPARE(Boxes(*w, 4), (QStringList{"", "", "", ""}));
        QVERIFY(!w->Command3->isEnabled());
    }

    void modifyWhoseAppendFailsKeepsTheOldRow() {
        FillTwoClasses();
        const auto before = db_->Rows(kAllClasses);
        auto w = Open();
        ClickTab(*w, 1);
        ClickGridRow(*w, 1);
        w->Text1[5]->setText("软件3班");
        // The trigger is created after the fill, since it aborts any later insert into the table.
        // The modify then fails at its append, and the table can equal the earlier snapshot only
        // if the old row is still there or has been put back.
        db_->Exec(
            "create trigger refuse before insert on class_Form "
            "begin select raise(abort, 'refused'); end");
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        // The fixed prefix and the trigger's own word are checked apart, because the rest of the
        // text comes from the database driver.
        QVERIFY(recorder_->entries().at(0).text.startsWith("查询错误: "));
        QVERIFY(recorder_->entries().at(0).text.contains("refused"));
        QCOMPARE(db_->Rows(kAllClasses), before);
        // After the failure the boxes keep the edited name while the grid still shows the stored
        // one, so the edit is not lost and the grid does not pretend it was saved.
        QCOMPARE(Boxes(*w, 4), (QStringList{"20060101", "软件3班", "王明", "软件工程"}));
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1),
                 (QStringList{"20060101", "软件1班", "王明", "软件工程"}));
    }

    void deleteRemovesOnlyTheClass() {
        FillTwoClasses();
        // This and the next two inserts plant rows in other tables that carry the number 20060101.
        // They must outlive the class, as the last three checks show.
        db_->Exec(
            "insert into student_Form (student_NO, student_Name, student_Cla) "
            "values ('2006010101', '张三', '20060101')");
        db_->Exec(
            "insert into score_Form values "
            "('06120110000011', '2006-1', '20060101', '2006010101', '高等数学', '92')");
        db_->Exec("insert into class_Cour values ('20060101', '高等数学')");
        auto w = Open();
        ClickTab(*w, 2);
        // The leading blank is deliberate: the button comes on although the stored number has
        // none, so the lookup ignores it.
        QTest::keyClicks(w->Text1[8]->editor(), " 20060101");
        QVERIFY(w->Command5->isEnabled());
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("班级信息以经删除!", "警告")});
        // group_concat joins the numbers that remain into one text, so a single comparison proves
        // both which class is left and that it is alone.
        QCOMPARE(db_->Value("select group_concat(class_NO) from class_Form"), "20060102");
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        QCOMPARE(w->MSFlexGrid1->textMatrix(1, 0), "20060102");
        QCOMPARE(Boxes(*w, 8), (QStringList{"", "", "", ""}));
        QVERIFY(!w->Command5->isEnabled());
        QCOMPARE(db_->Value("select student_Cla from student_Form"), "20060101");
        QCOMPARE(db_->Value("select score_Cla from score_Form"), "20060101");
        QCOMPARE(db_->Value("select class_NO from class_Cour"), "20060101");
    }

    void deleteBoxesAreLocked() {
        FillTwoClasses();
        auto w = Open();
        ClickTab(*w, 2);
        ClickGridRow(*w, 1);
        // Boxes 9 and 11, the name and the remark, are typed into after the grid click has filled
        // them. An unlocked box would show the x in the comparison below.
        QTest::keyClicks(w->Text1[9]->editor(), "x");
        QTest::keyClicks(w->Text1[11]->editor(), "x");
        QCOMPARE(Boxes(*w, 8), (QStringList{"20060101", "软件1班", "王明", "软件工程"}));
    }

    void enterMovesThroughTheAddBoxesSelectingTheirText() {
        auto w = Open();
        w->Text1[3]->setText("old remark");
        QTest::keyClicks(w->Text1[0]->editor(), "c09");
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->Text1[1]->editor());
        QTest::keyClick(w->Text1[1]->editor(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->Text1[2]->editor());
        QTest::keyClick(w->Text1[2]->editor(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->Text1[3]->editor());
        // The remark box selects its whole text on arrival, which Qt's own box does not.
        QCOMPARE(w->Text1[3]->selStart(), 0);
        // "old remark" has ten characters, so a start of 0 and a length of 10 mean the whole text.
        QCOMPARE(w->Text1[3]->selLength(), 10);
        QCOMPARE(w->Text1[0]->text(), "c09");
        // In the remark Enter starts a new line and still moves on.
        QTest::keyClick(w->Text1[3]->editor(), Qt::Key_End);
        // The End key has just dropped the selection. With the text still selected, Enter would
        // replace it by the line break instead of adding one at the end.
        QTest::keyClick(w->Text1[3]->editor(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Command1));
        QCOMPARE(w->Text1[3]->text(), "old remark\n");
    }

    void tabClickEmptiesEveryBoxAndDisablesBothButtons() {
        FillTwoClasses();
        auto w = Open();
        for (int i = 0; i < 4; ++i) w->Text1[i]->setText("x");
        // Setting the text from code triggers the same lookup as typing, even in the panels that
        // are hidden at this moment. That is how both buttons come on before any tab is clicked.
        w->Text1[4]->setText("20060101");
        w->Text1[8]->setText("20060102");
        QVERIFY(w->Command3->isEnabled() && w->Command5->isEnabled());
        ClickTab(*w, 1);
        QCOMPARE(w->windowTitle(), "班级信息->修   改");
        QVERIFY(w->Picture1[1]->isVisible() && !w->Picture1[0]->isVisible());
        QCOMPARE(Back(w->Label2[1]), QColor(255, 255, 255));
        QCOMPARE(Back(w->Label2[0]), QColor(0xE0, 0xE0, 0xE0));
        ClickTab(*w, 0);
        QCOMPARE(w->windowTitle(), "班级信息->添   加");
        // Walks through the boxes of all three panels, so leftovers in a panel that is not showing
        // would fail as well.
        for (forms::TextBox* box : w->Text1) QCOMPARE(box->text(), QString());
        QVERIFY(!w->Command3->isEnabled());
        QVERIFY(!w->Command5->isEnabled());
        QVERIFY(recorder_->entries().isEmpty());
    }

    void cancelEmptiesItsPanel_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("add") << 0;
        QTest::newRow("modify") << 1;
        QTest::newRow("delete") << 2;
    }
    void cancelEmptiesItsPanel() {
        QFETCH(int, tab);
        FillTwoClasses();
        auto w = Open();
        ClickTab(*w, tab);
        // The tab was clicked first because a tab click empties the boxes. The loop then sets
        // boxes 0, 4 and 8, the number boxes of the three panels, which also enables both buttons.
        for (int p = 0; p < 3; ++p) w->Text1[4 * p]->setText("20060101");
        forms::PushButton* cancels[] = {w->Command2, w->Command4, w->Command6};
        QTest::mouseClick(cancels[tab], Qt::LeftButton);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(w->Text1[4 * p]->text(), p == tab ? QString() : QString("20060101"));
        QCOMPARE(Boxes(*w, 4 * tab), (QStringList{"", "", "", ""}));
        // Cancelling the modify panel switches off Command3 alone, and cancelling the delete panel
        // Command5 alone. Cancelling the add panel leaves both on.
        QCOMPARE(w->Command3->isEnabled(), tab != 1);
        QCOMPARE(w->Command5->isEnabled(), tab != 2);
        QCOMPARE(db_->Rows(kAllClasses).size(), 2);
    }

    void unreadableTableIsSaidOnceAndShowsNoRows() {
        db_->Exec("drop table class_Form");
        auto w = Open();
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        QVERIFY(recorder_->entries().at(0).text.startsWith("查询错误: "));
        // A failed add writes nothing and says so instead of its success.
        recorder_->clear();
        // The three required boxes are filled, so none of the empty-field refusals can apply and
        // the one expected message must come from the failed query.
        QTest::keyClicks(w->Text1[0]->editor(), "c01");
        w->Text1[1]->setText("软件1班");
        w->Text1[2]->setText("王明");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        // After a successful add the boxes are emptied; here the number stays, so the entry is not
        // lost with the failure.
        QCOMPARE(w->Text1[0]->text(), "c01");
    }
};

// Generates main with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT lives in this source file and not in a header.
QTEST_MAIN(TestFrmclai)
#include "test_frmclai.moc"
