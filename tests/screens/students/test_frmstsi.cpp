/*
 * Drives the student-records window with simulated clicks and keystrokes, then checks what it
 * shows, which messages it raises and what ends up in the database. A typical test seeds the
 * tables through db_, opens its own window, acts on one tab and compares the texts of the nine
 * boxes, the grid rows and the messages gathered in recorder_. Box i, grid column i and value i of
 * a student row mean the same field, so one list of nine strings serves for all three. Order
 * matters in the tests: rows must be in the table before a query reads them, and the query has to
 * run before leaving the query tab, because its button is shown only there.
 */
#include <QProgressBar>
#include <QTest>

#include "fixture/gui.h"
#include "fixture/paints.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "screens/students/frmstsi.h"

using fixture::Click;
using fixture::Find;
using fixture::GridRow;
using fixture::Messages;
using fixture::Msg;
using screens::frmstsi;

namespace {

// Message titles: this one goes with notices and missing entries, kWarning with malformed dates, a
// repeated number and failed writes.
const QString kInfo = "提示";
const QString kWarning = "警告";
const QString kNoClasses = "请先进行班级设置!";
const QString kBadQueryDate = "起始日期应为日期格式(yyyy-mm-dd)!";
// Indexed like Text1. Boxes 0 and 4 share one text here, and boxes 5 and 6 are the two ends of the
// enrolment-date range.
const QStringList kQueryHints = {"在此输入学生学号", "在此输入学生姓名", "在此选择学生性别",
                                 "在此输入出生日期", "在此输入学生学号", "查询入学日期起始",
                                 "查询入学日期截止", "在此输入家庭住址", "在此输入备注信息"};
// The hints on the add, modify and delete tabs. They differ from kQueryHints at 4, 5 and 6 only,
// where the boxes stand for class, telephone and enrolment date.
const QStringList kEntryHints = {"在此输入学生学号", "在此输入学生姓名", "在此选择学生性别",
                                 "在此输入出生日期", "在此选择学号",     "在此输入联系电话",
                                 "在此输入入学日期", "在此输入家庭住址", "在此输入备注信息"};

// Three students: two in class 20060101, two named 张三, enrolled on three days.
const QStringList kZhang = {
    "2006010101",      "张三", "男", "1988-03-05", "20060101", "13800000001", "2006-09-01",
    "合肥市长江路1号", ""};
// The one student of the three with a remark, so all nine boxes hold text once this row is loaded
// and can be compared with the list as a whole.
const QStringList kLi = {"2006010102", "李四",        "女",         "1988-07-12",
                         "20060101",   "13800000002", "2006-09-02", "南京市中山路8号",
                         "班长"};
// Inserted last but enrolled first, which lets the two-day range test tell enrolment order from
// insertion order.
const QStringList kZhang2 = {
    "2006010201",       "张三", "男", "1987-11-30", "20060102", "13800000003", "2006-08-31",
    "上海市人民路20号", ""};

// Back colour of a box at its hint, of a disabled box and of the label of a tab that is not
// chosen.
QColor Grey() { return forms::LayoutColor(0x00E0E0E0); }
// Back colour of an enabled box once it has been entered or filled from a stored student.
QColor EntryColor() { return forms::LayoutColor(0x8000000E); }
QColor White() { return forms::LayoutColor(0x00FFFFFF); }
// Text boxes and the picker are coloured through the Base role. The tab labels use Window instead,
// so this helper does not fit them.
QColor BackOf(const QWidget* widget) { return widget->palette().color(QPalette::Base); }

// True for an empty string as well. Any character above 0x7e, such as 男, makes it false and sends
// Type down its setText path.
bool IsAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7e) return false;
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test, and first calls the slot of the same name ending in
// _data to fill its table of rows. The helpers are declared before the slots section so that they
// are not run as tests.
class TestFrmstsi : public fixture::ScreenTest {
    Q_OBJECT

    void InsertStudent(const QStringList& row) {
        // Binds the nine values in column order. The table accepts a number that is already there,
        // which the tests with a doubled student depend on.
        db_->Exec("insert into student_Form values (?, ?, ?, ?, ?, ?, ?, ?, ?)", row);
    }
    // The insertion order is also the grid order of a query without criteria: kZhang in row 1, kLi
    // in row 2, kZhang2 in row 3.
    void InsertSchool() {
        for (const QStringList& row : {kZhang, kLi, kZhang2}) InsertStudent(row);
    }

    std::unique_ptr<frmstsi> Open() { return OpenWindow<frmstsi>(); }

    // Tabs are numbered 0 add, 1 query, 2 modify, 3 delete. They are labels, so a plain mouse
    // click on the label switches.
    static void ClickTab(frmstsi& w, int tab) { QTest::mouseClick(w.Label1[tab], Qt::LeftButton); }

    // Enters the box as the operator does (which empties a hint) and types the text; Chinese
    // text cannot be typed by QTest, so it is set.
    static void Type(frmstsi& w, int i, const QString& text) {
        forms::TextBox* box = w.Text1[i];
        box->setFocus(Qt::TabFocusReason);
        // The keyboard focus belongs to the editor inside the TextBox, not to the box itself. The
        // check also stops the typing if the box could not be entered, for instance because it is
        // disabled.
        QCOMPARE(QApplication::focusWidget(), box->editor());
        if (IsAscii(text)) {
            QTest::keyClicks(box->editor(), text);
        } else {
            // Replaces the whole content, as typing does too: entering a box empties its hint or
            // selects its entry, so the keys overwrite what was there.
            box->setText(text);
        }
    }

    // Rows count from 1 because row 0 is the header. The model has no header row, so grid row 2 is
    // model row 1. Scrolling comes first, since a click needs the cell to be on screen.
    static void ClickGridRow(frmstsi& w, int row) {
        w.MSFlexGrid1->scrollTo(w.MSFlexGrid1->model()->index(row - 1, 0));
        fixture::ClickCell(*w.MSFlexGrid1, row, 0);
    }

    // Fills the add tab: "" leaves a box at its hint; the sex is clicked, the class picked.
    void FillEntries(frmstsi& w, const QStringList& values) {
        for (int i = 0; i < 9; ++i) {
            if (values[i].isEmpty()) continue;
            if (i == 2) {
                // The locked sex box goes from its hint to 男 on the first click and to 女 on the
                // second. This count is right only if the box still shows its hint.
                const int clicks = values[i] == "男" ? 1 : 2;
                for (int c = 0; c < clicks; ++c)
                    QTest::mouseClick(w.Text1[2]->editor(), Qt::LeftButton);
            } else if (i == 4) {
                // Box 4 is hidden on the add tab and takes its text from the picker, so the class
                // is chosen there. The class must be one that SetUp inserted.
                w.Combo1->setListIndex(w.Combo1->findText(values[i]));
            } else {
                Type(w, i, values[i]);
            }
        }
    }

    // Skips the header, so a grid without students gives an empty list.
    static QStringList GridNumbers(const frmstsi& w) {
        QStringList numbers;
        for (int row = 1; row < w.MSFlexGrid1->rows(); ++row)
            numbers << w.MSFlexGrid1->textMatrix(row, 0);
        return numbers;
    }
    // Reads hidden and disabled boxes too. An untouched box reports its hint as its text, which is
    // why the result can be compared with the hint lists.
    static QStringList BoxTexts(const frmstsi& w) {
        QStringList texts;
        for (auto* box : w.Text1) texts << box->text();
        return texts;
    }
    // Works on the query tab only, where Command2 is visible. Tests that need a filled grid
    // elsewhere call this before they switch tabs.
    static void Query(frmstsi& w) { Click(w.Command2); }

    // The second class number is padded with blanks on purpose: the picker has to offer it as
    // "20060102".
    void SetUp() override {
        db_->Exec(
            "insert into class_Form values ('20060101', '软件1班', '王明', ''), "
            "(' 20060102 ', '软件2班', '李华', '')");
    }

  private Q_SLOTS:

    // ---- the window and its tabs ----

    void opensOnTheQueryTabWithAnEmptyGrid() {
        // Students are in the table, yet the grid must hold its header alone: opening the window
        // reads no students.
        InsertSchool();
        auto w = Open();
        QCOMPARE(w->windowTitle(), "学籍信息->查  询");
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
        QCOMPARE(w->MSFlexGrid1->cols(), 9);
        const QStringList headers = {"学号",     "姓名",     "性别",     "出生日期", "学生编号",
                                     "联系电话", "入学日期", "家庭住址", "备注信息"};
        const int widths[] = {1000, 1000, 1000, 1200, 1200, 1200, 1200, 3000, 6000};
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(w->MSFlexGrid1->textMatrix(0, c), headers[c]);
            QCOMPARE(w->MSFlexGrid1->colWidth(c), widths[c]);
        }
        QCOMPARE(BoxTexts(*w), kQueryHints);
        QVERIFY(recorder_->entries().isEmpty());
        // The picker holds the hint and the class numbers, trimmed, in the order read.
        QCOMPARE(w->Combo1->count(), 3);
        // On the query tab the hint of box 4 is the query's.
        QCOMPARE(w->Combo1->itemText(0), "在此输入学生学号");
        QCOMPARE(w->Combo1->itemText(2), "20060102");
        // Label 1 is the query tab, so its white background marks it as the chosen one.
        QCOMPARE(w->Label1[1]->palette().color(QPalette::Window), White());
        QCOMPARE(w->Label1[0]->palette().color(QPalette::Window), Grey());
    }

    void tabStates_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("hints");
        QTest::addColumn<QList<bool>>("enabled");  // Text1(0..8), then Combo1
        QTest::addColumn<bool>("pickerShown");
        // Ten flags: nine boxes and the picker. On the add and modify tabs everything is enabled.
        const QList<bool> all(10, true);
        QTest::newRow("add") << 0 << "学籍信息->添  加"
                             << "Command1" << kEntryHints << all << true;
        // Only the boxes that act as criteria (0, 1, 4, 5 and 6) are enabled. The picker stays
        // enabled but hidden, and box 4 shows in its place.
        QTest::newRow("query") << 1 << "学籍信息->查  询"
                               << "Command2" << kQueryHints
                               << QList<bool>{true, true, false, false, true,
                                              true, true, false, false, true}
                               << false;
        QTest::newRow("modify") << 2 << "学籍信息->修  改"
                                << "Command3" << kEntryHints << all << true;
        // Only the number can be entered here. The picker is shown but disabled, as the other
        // fields merely display the student to be deleted.
        QTest::newRow("delete") << 3 << "学籍信息->删  除"
                                << "Command4" << kEntryHints
                                << QList<bool>{true,  false, false, false, false,
                                               false, false, false, false, false}
                                << true;
    }
    void tabStates() {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        QFETCH(QStringList, hints);
        QFETCH(QList<bool>, enabled);
        QFETCH(bool, pickerShown);
        InsertSchool();
        auto w = Open();
        // The window opens on the query tab, so the grid can be filled at once: a header and three
        // students make the four rows that must survive the switches.
        Query(*w);
        QCOMPARE(w->MSFlexGrid1->rows(), 4);
        // Come from another tab, so that every step of the switch has something to undo.
        ClickTab(*w, tab == 0 ? 3 : 0);
        ClickTab(*w, tab);
        QCOMPARE(w->windowTitle(), caption);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(w->Label1[k]->palette().color(QPalette::Window), k == tab ? White() : Grey());
        // Exactly one action button shows per tab, the one whose object name stands in the test
        // row.
        for (auto* action : {w->Command1, w->Command2, w->Command3, w->Command4})
            QCOMPARE(action->isVisible(), action->objectName() == button);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(w->Label2[i]->text(), hints[i]);
            QCOMPARE(w->Text1[i]->isEnabled(), enabled[i]);
        }
        QCOMPARE(w->Combo1->isEnabled(), enabled[9]);
        QCOMPARE(w->Combo1->isVisible(), pickerShown);
        QCOMPARE(w->Text1[4]->isVisible(), !pickerShown);
        // The grid rows stay; on modify and delete the reset number unloads everything.
        QCOMPARE(w->MSFlexGrid1->rows(), 4);
        // Modify and delete stay disabled until the number box names a registered student,
        // whichever tab is chosen.
        QVERIFY(!w->Command3->isEnabled());
        QVERIFY(!w->Command4->isEnabled());
        // Modify and delete put the focus in the number box, whose hint vanishes on entry. The
        // other tabs leave the focus on Command5, so all nine hints can be compared.
        if (tab >= 2) {
            QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
            QCOMPARE(w->Text1[0]->text(), QString());  // entering emptied the hint
        } else {
            QCOMPARE(QApplication::focusWidget(), w->Command5);
            QCOMPARE(BoxTexts(*w), hints);
        }
        QVERIFY(recorder_->entries().isEmpty());
    }

    void withoutClassesEveryResetSaysSo() {
        db_->Exec("delete from class_Form");
        auto w = Open();
        QCOMPARE(w->windowTitle(), "学籍信息->查  询");
        // The first notice comes from opening the window. recorder_ keeps it, so after the tab
        // click the list holds the same notice twice.
        QCOMPARE(recorder_->entries(), Messages{Msg(kNoClasses, kInfo)});
        ClickTab(*w, 0);
        QCOMPARE(recorder_->entries(), (Messages{Msg(kNoClasses, kInfo), Msg(kNoClasses, kInfo)}));
        // With no classes the picker holds its hint entry alone.
        QCOMPARE(w->Combo1->count(), 1);
        QCOMPARE(w->Text1[4]->text(), "在此选择学号");
    }

    // ---- entry boxes ----

    void enteringAndLeavingABox() {
        auto w = Open();
        forms::TextBox* name = w->Text1[1];
        QCOMPARE(BackOf(name->editor()), Grey());
        Type(*w, 1, "  ");
        QCOMPARE(BackOf(name->editor()), EntryColor());
        w->Text1[0]->setFocus(Qt::TabFocusReason);
        QCOMPARE(name->text(), "  ");  // blanks are an entry
        // Entering a box with an entry selects all of it.
        name->setFocus(Qt::TabFocusReason);
        QCOMPARE(name->selStart(), 0);
        QCOMPARE(name->selLength(), 2);
        // The whole entry is selected, so a single Backspace removes both blanks.
        QTest::keyClick(name->editor(), Qt::Key_Backspace);
        QCOMPARE(name->text(), QString());
        // Leaving a box that is truly empty brings back its hint and the grey background, unlike
        // leaving it with two blanks in it.
        w->Text1[0]->setFocus(Qt::TabFocusReason);
        QCOMPARE(name->text(), "在此输入学生姓名");
        QCOMPARE(BackOf(name->editor()), Grey());
        // Enter moves on in tab order.
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Return);
        // Polls instead of comparing once, so the test also passes if the focus moves only after
        // the key event has been handled.
        QTRY_COMPARE(QApplication::focusWidget(), name->editor());
    }

    void addressAndRemarkBoxesOpenToTwoLines() {
        auto w = Open();
        ClickTab(*w, 0);
        for (int i : {7, 8}) {
            forms::TextBox* box = w->Text1[i];
            // Heights are in twips: 300 for the closed box and 600 for the opened one.
            QCOMPARE(forms::TwipsHeight(box), 300);
            box->setFocus(Qt::TabFocusReason);
            QCOMPARE(forms::TwipsHeight(box), 600);
            // The box was left empty, so it closes and gets its hint back together.
            w->Text1[0]->setFocus(Qt::TabFocusReason);
            QCOMPARE(forms::TwipsHeight(box), 300);
            QCOMPARE(box->text(), kEntryHints[i]);
        }
        Type(*w, 8, "abc");
        QCOMPARE(forms::TwipsHeight(w->Text1[8]), 600);
        Click(w->Command5);  // the reset closes it although it holds an entry
        QCOMPARE(forms::TwipsHeight(w->Text1[8]), 300);
        QCOMPARE(w->Text1[8]->text(), kEntryHints[8]);
    }

    void sexBoxTogglesOnClicks() {
        auto w = Open();
        ClickTab(*w, 0);
        // Collects the text after each click, so the sequence shows that the box never returns to
        // its hint: 男, 女, then 男 again.
        QStringList seen;
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(w->Text1[2]->editor(), Qt::LeftButton);
            seen << w->Text1[2]->text();
        }
        QCOMPARE(seen, (QStringList{"男", "女", "男"}));
        // Typing does not reach the locked box.
        QTest::keyClicks(w->Text1[2]->editor(), "x");
        QCOMPARE(w->Text1[2]->text(), "男");
        // A click elsewhere toggles nothing.
        QTest::mouseClick(w->Text1[1]->editor(), Qt::LeftButton);
        // The click entered box 1 and emptied its hint, hence the empty text and no sex value.
        QCOMPARE(w->Text1[1]->text(), QString());
        QCOMPARE(w->Text1[2]->text(), "男");
    }

    void pickerColoursFollowThePick() {
        auto w = Open();
        ClickTab(*w, 0);
        QCOMPARE(BackOf(w->Combo1), Grey());
        // Entry 0 is the hint and entry 1 the first class. The hidden box 4 follows each pick, so
        // picking entry 0 again puts the hint text back into it.
        w->Combo1->setListIndex(1);
        QCOMPARE(w->Text1[4]->text(), "20060101");
        QCOMPARE(BackOf(w->Combo1), White());
        w->Combo1->setListIndex(0);
        QCOMPARE(w->Text1[4]->text(), "在此选择学号");
        QCOMPARE(BackOf(w->Combo1), Grey());
    }

    void cancelEmptiesTheGridOnlyOnTheQueryTab_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("rowsAfter");
        // Row counts include the header: 1 means an emptied grid, 4 means the three students are
        // still there.
        QTest::newRow("query") << 1 << 1;
        QTest::newRow("add") << 0 << 4;
        QTest::newRow("modify") << 2 << 4;
    }
    void cancelEmptiesTheGridOnlyOnTheQueryTab() {
        QFETCH(int, tab);
        QFETCH(int, rowsAfter);
        InsertSchool();
        auto w = Open();
        Query(*w);
        if (tab != 1) ClickTab(*w, tab);
        // Gives the reset an entry to clear, as the name box must be back at its hint afterwards.
        if (tab == 1) Type(*w, 1, "x");
        Click(w->Command5);
        QCOMPARE(w->MSFlexGrid1->rows(), rowsAfter);
        QCOMPARE(w->MSFlexGrid1->textMatrix(0, 0), "学号");
        QCOMPARE(w->Text1[1]->text(), "在此输入学生姓名");
        // Cancel stays on the current tab: box 4 shows only on the query tab, and the address box
        // is disabled only there.
        QCOMPARE(w->Text1[4]->isVisible(), tab == 1);
        QCOMPARE(w->Text1[7]->isEnabled(), tab != 1);
    }

    // ---- add ----

    void addRefusals_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("focus");
        // A set of entries that passes the checks. The remark is left at its hint because it is
        // optional. Each later row breaks this set in one or two places.
        const QStringList good = {"2006010109", "王小明",   "男",   "1990-3-5", "20060102",
                                  "123",        "2006-9-1", "合肥", ""};
        // Works on a copy of the good entries, so no test row affects the next.
        auto with = [&](int i, const QString& value) {
            QStringList entries = good;
            entries[i] = value;
            return entries;
        };
        // Nine boxes are missing but one message is expected: checking goes in box order and stops
        // at the first failure.
        QTest::newRow("every box at its hint")
            << QStringList(9, QString()) << "请在此输入学生学号!" << kInfo << "Text1(0)";
        QTest::newRow("no name") << with(1, "") << "请在此输入学生姓名!" << kInfo << "Text1(1)";
        QTest::newRow("no sex") << with(2, "") << "请在此选择学生性别!" << kInfo << "Text1(2)";
        QTest::newRow("no birth date")
            << with(3, "") << "请在此输入出生日期!" << kInfo << "Text1(3)";
        // The focus goes to the picker, because box 4 is hidden on the add tab.
        QTest::newRow("no class") << with(4, "") << "请在此选择学号!" << kInfo << "Combo1";
        QTest::newRow("no telephone")
            << with(5, "") << "请在此输入联系电话!" << kInfo << "Text1(5)";
        QTest::newRow("no enrolment date")
            << with(6, "") << "请在此输入入学日期!" << kInfo << "Text1(6)";
        QTest::newRow("no address") << with(7, "") << "请在此输入家庭住址!" << kInfo << "Text1(7)";
        // Month 13 and the word "soon" are both invalid dates. Only the birth date may be
        // reported, which pins the order of the two checks.
        QStringList bothBad = with(3, "2006-13-01");
        bothBad[6] = "soon";
        QTest::newRow("birth date before enrolment date")
            << bothBad << "出生日期应为日期格式(yyyy-mm-dd)!" << kWarning << "Text1(3)";
        // 2006-02-30 has the right shape but no such day exists, so matching the pattern alone
        // would not be enough.
        QTest::newRow("enrolment date")
            << with(6, "2006-02-30") << "入学日期应为日期格式(yyyy-mm-dd)!" << kWarning
            << "Text1(6)";
        // The number belongs to kZhang, the student the test inserts before opening the window.
        QTest::newRow("registered number")
            << with(0, "2006010101") << "学号不能重复!" << kWarning << "Text1(0)";
    }
    void addRefusals() {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        InsertStudent(kZhang);
        auto w = Open();
        ClickTab(*w, 0);
        FillEntries(*w, entries);
        const QStringList before = BoxTexts(*w);
        Click(w->Command1);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        // The focus is either on the editor inside a text box, whose parent carries the name such
        // as Text1(3), or on the picker itself. Both forms are accepted.
        QCOMPARE(QApplication::focusWidget()->parentWidget()->objectName() == focus ||
                     QApplication::focusWidget()->objectName() == focus,
                 true);
        // The one row is kZhang: a refused add must not write.
        QCOMPARE(db_->Value("select count(*) from student_Form"), "1");
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
        // The entries stay for correcting; only a hint the focus landed on was emptied.
        const QStringList after = BoxTexts(*w);
        for (int i = 0; i < 9; ++i)
            if (QStringLiteral("Text1(%1)").arg(i) != focus) QCOMPARE(after[i], before[i]);
    }

    void addSavesTrimmedValuesAndShowsTheRowAtTheTop() {
        // Enough rows that the grid has to scroll to show the new one.
        for (int n = 0; n < 40; ++n) {
            // Each copy of kLi gets its own number, 2007000000 to 2007000039.
            QStringList row = kLi;
            row[0] = QString::number(2007000000 + n);
            InsertStudent(row);
        }
        auto w = Open();
        Query(*w);
        ClickTab(*w, 0);
        FillEntries(*w, {" 2006019 ", "  王小明 ", "女", " 1990-3-5 ", "20060102", " 0551-123 ",
                         "2006-9-1  ", " 合肥 ", ""});
        Click(w->Command1);
        QCOMPARE(recorder_->entries(), Messages{Msg("学籍信息添加成功!", kInfo)});
        // The stored values are trimmed and the dates padded, so " 1990-3-5 " is stored as
        // 1990-03-05.
        QCOMPARE(db_->Rows("select * from student_Form where student_NO='2006019'"),
                 (QList<QStringList>{{"2006019", "王小明", "女", "1990-03-05", "20060102",
                                      "0551-123", "2006-09-01", "合肥", ""}}));
        // Tells empty text from NULL: a remark left at its hint is stored as an empty string.
        QCOMPARE(db_->Value("select typeof(student_Rem) from student_Form where "
                            "student_NO='2006019'"),
                 "text");
        // The grid shows what was typed, trimmed, at the end, scrolled into view at the top.
        forms::FlexGrid* grid = w->MSFlexGrid1;
        // One header, 40 students from the query and the new one make 42 rows. The new row is
        // therefore grid row 41 and model row 40.
        QCOMPARE(grid->rows(), 42);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 41),
                 (QStringList{"2006019", "王小明", "女", "1990-3-5", "20060102", "0551-123",
                              "2006-9-1", "合肥", ""}));
        QVERIFY(grid->topRow() > 1);
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(40, 0))));
        QCOMPARE(BoxTexts(*w), kEntryHints);
        // The reset fills the picker afresh. A count above 3 would mean that the classes were
        // appended to the old entries.
        QCOMPARE(w->Combo1->count(), 3);
        QCOMPARE(w->Combo1->listIndex(), 0);
        QVERIFY(w->Combo1->isVisible());
    }

    // ---- query ----

    void query_data() {
        QTest::addColumn<QStringList>("criteria");  // boxes 0, 1, 4, 5, 6; "" stays at the hint
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("dates");  // boxes 5 and 6 when the statement ran
        const QStringList all = {kZhang[0], kLi[0], kZhang2[0]};
        const QStringList none = {"", ""};
        QTest::newRow("no criteria") << QStringList(5, QString()) << all << none;
        // A single date is rewritten as yyyy-mm-dd but narrows nothing: all three students are
        // found. The range applies only when both ends are given.
        QTest::newRow("start date alone")
            << QStringList{"", "", "", "2006-9-1", ""} << all << QStringList{"2006-09-01", ""};
        // Blanks around the date and slashes inside it are accepted: " 2006/9/2 " becomes
        // 2006-09-02.
        QTest::newRow("end date alone")
            << QStringList{"", "", "", "", " 2006/9/2 "} << all << QStringList{"", "2006-09-02"};
        // Both ends belong to the range, so equal dates find the student enrolled on that very
        // day.
        QTest::newRow("one-day range")
            << QStringList{"", "", "", "2006-09-01", "2006-09-01"} << QStringList{kZhang[0]}
            << QStringList{"2006-09-01", "2006-09-01"};
        // A range alone is read through the enrolment-date index, so in enrolment order.
        QTest::newRow("two-day range")
            << QStringList{"", "", "", "2006-8-31", "2006-9-1"}
            << QStringList{kZhang2[0], kZhang[0]} << QStringList{"2006-08-31", "2006-09-01"};
        QTest::newRow("number") << QStringList{"2006010102", "", "", "", ""} << QStringList{kLi[0]}
                                << none;
        // A name has to match in full: 张 is only the start of 张三 and finds nobody.
        QTest::newRow("part of a name")
            << QStringList{"", "张", "", "", ""} << QStringList() << none;
        // Criteria are trimmed and must all hold: two students are named 张三, and the class leaves
        // only kZhang.
        QTest::newRow("class and name")
            << QStringList{"", " 张三 ", " 20060101", "", ""} << QStringList{kZhang[0]} << none;
        QTest::newRow("name over two classes")
            << QStringList{"", "张三", "", "", ""} << QStringList{kZhang[0], kZhang2[0]} << none;
        // The text is compared as a number as it stands, so it finds nobody. Read as part of the
        // statement, it would have matched every student.
        QTest::newRow("a quote is just a character")
            << QStringList{"x' or '1'='1", "", "", "", ""} << QStringList() << none;
    }
    void query() {
        QFETCH(QStringList, criteria);
        QFETCH(QStringList, found);
        QFETCH(QStringList, dates);
        InsertSchool();
        auto w = Open();
        const int boxes[] = {0, 1, 4, 5, 6};
        for (int c = 0; c < 5; ++c)
            if (!criteria[c].isEmpty()) Type(*w, boxes[c], criteria[c]);
        // The last entry each date box held before the reset put its hint back.
        QStringList seen;
        for (int i : {5, 6}) {
            seen << (w->Text1[i]->text() == kQueryHints[i] ? QString() : w->Text1[i]->text());
            // The query resets the boxes before it returns, so the rewritten date can only be
            // caught while it passes through. Typing 2006-9-1 leaves that text in seen[0], the
            // query changes it to 2006-09-01, and the hint that follows is ignored.
            connect(w->Text1[i], &forms::TextBox::changed, this, [&seen, &w, i] {
                const QString text = w->Text1[i]->text();
                if (text != kQueryHints[i]) seen[i - 5] = text;
            });
        }
        Query(*w);
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(GridNumbers(*w), found);
        QCOMPARE(seen, dates);
        // The maximum counts the header too: three students give 4, and no match gives 1. The
        // value stays at 1.
        QCOMPARE(w->ProgressBar1->maximum(), found.size() + 1);
        QCOMPARE(w->ProgressBar1->value(), 1);
        QVERIFY(!w->Frame1->isVisible());
        QVERIFY(w->MSFlexGrid1->isVisible());
        // The criteria are gone and the query tab is as it opened.
        QCOMPARE(BoxTexts(*w), kQueryHints);
        QVERIFY(w->Text1[4]->isVisible());
        QVERIFY(!w->Combo1->isVisible());
        QVERIFY(!w->Text1[3]->isEnabled());
    }

    void queryFillsEveryColumnWithDatesAsYyyyMmDd() {
        // Inserted directly rather than through InsertStudent, to get real NULLs and an unpadded
        // date into the table. The grid must show the NULLs as empty cells and 1988-3-5 as
        // 1988-03-05.
        db_->Exec(
            "insert into student_Form values ('1', 'a', '男', '1988-3-5', NULL, NULL, "
            "'2006-09-01', 'x', NULL)");
        InsertStudent(kLi);
        auto w = Open();
        Query(*w);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1),
                 (QStringList{"1", "a", "男", "1988-03-05", "", "", "2006-09-01", "x", ""}));
        QCOMPARE(GridRow(*w->MSFlexGrid1, 2), kLi);
        // A second query replaces the rows rather than adding to them.
        Type(*w, 0, "1");
        Query(*w);
        QCOMPARE(GridNumbers(*w), QStringList{"1"});
    }

    void queryDateRefusals_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // Index of the box that must have the focus after the refusal: 5 for the start date, 6 for
        // the end date.
        QTest::addColumn<int>("focus");
        QTest::newRow("start") << "2006-13-01"
                               << "2006-9-1" << 5;
        QTest::newRow("end, start at its hint") << ""
                                                << "tomorrow" << 6;
        QTest::newRow("both: start first") << "x"
                                           << "y" << 5;
        // The start date is valid and 31 September does not exist, so the complaint has to be
        // about box 6.
        QTest::newRow("end, start rewritten") << "2006-9-1"
                                              << "2006-9-31" << 6;
    }
    void queryDateRefusals() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, focus);
        InsertSchool();
        auto w = Open();
        Query(*w);
        // Makes the table differ from the grid. A query that ran in spite of the bad date would
        // leave 3 rows, so 4 rows prove that it did not.
        db_->Exec("delete from student_Form where student_NO=?", {kLi[0]});
        if (!start.isEmpty()) Type(*w, 5, start);
        Type(*w, 6, end);
        Click(w->Command2);
        QCOMPARE(recorder_->entries(), Messages{Msg(kBadQueryDate, kWarning)});
        QCOMPARE(QApplication::focusWidget(), w->Text1[focus]->editor());
        // The refused date stays in its box for correcting.
        QCOMPARE(w->Text1[focus]->text(), focus == 5 ? start : end);
        QCOMPARE(w->MSFlexGrid1->rows(), 4);  // nothing was read
    }

    void queryHasNoRowLimit() {
        // Generates 33000 students in one statement, with numbers padded to ten digits so that
        // their text order equals their numeric order.
        db_->Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 33000) "
            "insert into student_Form select printf('%010d', i), 'x', '男', '1990-01-01', "
            "'20060101', '', '2006-09-01', '', '' from n");
        auto w = Open();
        Query(*w);
        QCOMPARE(w->MSFlexGrid1->rows(), 33001);
        QCOMPARE(w->ProgressBar1->maximum(), 33001);
        // The last grid row holds the last student, so the rows were not only counted but filled
        // to the end.
        QCOMPARE(w->MSFlexGrid1->textMatrix(33000, 0), "0000033000");
    }

    // The notice is on screen before the first row is copied, and the bar says "busy" all along.
    void queryPaintsTheProgressPanelBeforeTheFill_data() {
        QTest::addColumn<int>("more");     // students beyond the three
        QTest::addColumn<bool>("refill");  // the grid shows an earlier query's rows
        QTest::newRow("first query") << 0 << false;
        QTest::newRow("grid already filled") << 0 << true;
        QTest::newRow("a long fill") << 1500 << false;
    }
    void queryPaintsTheProgressPanelBeforeTheFill() {
        QFETCH(int, more);
        QFETCH(bool, refill);
        InsertSchool();
        if (more > 0) {
            // These numbers start with 9 and cannot clash with the three students, whose numbers
            // start with 2.
            db_->Exec(QStringLiteral(
                          "with recursive n(i) as (select 1 union all select i + 1 from n where "
                          "i < %1) insert into student_Form select printf('9%09d', i), 'x', '男', "
                          "'1990-01-01', '20060101', '', '2006-09-01', '', '' from n")
                          .arg(more));
        }
        auto w = Open();
        if (refill) Query(*w);
        // Three students, the extra ones and the header: 1504 for the long fill.
        const int rows = 3 + more + 1;
        // The function is evaluated for the paints of the three widgets, giving grid rows, bar
        // value and bar maximum in that order.
        fixture::PaintLog log({w->Frame1, w->Label4, w->ProgressBar1}, [&w] {
            return QList<int>{w->MSFlexGrid1->rows(), w->ProgressBar1->value(),
                              w->ProgressBar1->maximum()};
        });
        Query(*w);
        QCOMPARE(w->MSFlexGrid1->rows(), rows);
        // Painted while the grid held its header row alone: before the first row was copied.
        const QList<int> beforeFill = {1, 1, rows};
        // With a grid already filled, a row count of 1 also shows that the old rows were dropped
        // before the panel was painted.
        for (const char* name : {"Frame1", "Label4", "ProgressBar1"})
            QVERIFY2(log.statesOf(name).contains(beforeFill), name);
        // mid(1) drops the grid row count, which may change between paints. The bar's value and
        // maximum must be the same in every one.
        for (const QList<int>& state : log.statesOf("ProgressBar1"))
            QCOMPARE(state.mid(1), (QList<int>{1, rows}));
        QCOMPARE(w->ProgressBar1->maximum(), rows);
        QCOMPARE(w->ProgressBar1->value(), 1);
    }

    // ---- modify and delete ----

    void typingANumberLoadsTheStudent_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("modify") << 2;
        QTest::newRow("delete") << 3;
    }
    void typingANumberLoadsTheStudent() {
        QFETCH(int, tab);
        InsertSchool();
        auto w = Open();
        ClickTab(*w, tab);
        forms::PushButton* action = tab == 2 ? w->Command3 : w->Command4;
        // Switching to the tab has already put the focus in the empty number box, so the keys go
        // straight in. The student loads once the typed number is complete, with no button
        // pressed.
        QTest::keyClicks(w->Text1[0]->editor(), kLi[0]);
        QCOMPARE(BoxTexts(*w), kLi);
        QVERIFY(action->isEnabled());
        // The loaded student's class takes the place of the hint as entry 0, so the count stays at
        // 3.
        QCOMPARE(w->Combo1->itemText(0), "20060101");
        QCOMPARE(w->Combo1->count(), 3);
        QCOMPARE(forms::TwipsHeight(w->Text1[8]), 600);
        QCOMPARE(BackOf(w->Text1[1]->editor()), tab == 2 ? EntryColor() : Grey());
        // Picking the student's class leaves the delete tab's disabled picker grey.
        QCOMPARE(BackOf(w->Combo1), tab == 2 ? EntryColor() : Grey());
        QCOMPARE(w->Text1[1]->isEnabled(), tab == 2);
        // One digit less is another number, which is not registered.
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Backspace);
        // Box 0 is left out because it still holds the remaining nine digits. The other eight must
        // be back at their hints.
        QCOMPARE(BoxTexts(*w).mid(1), kEntryHints.mid(1));
        QVERIFY(!action->isEnabled());
        // Without a student the picker loses its classes and keeps one entry.
        QCOMPARE(w->Combo1->count(), 1);
        QCOMPARE(forms::TwipsHeight(w->Text1[8]), 300);
        QCOMPARE(BackOf(w->Text1[1]->editor()), Grey());
        QVERIFY(recorder_->entries().isEmpty());
    }

    void gridClickLoadsOnlyOnModifyAndDelete_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("loads");
        QTest::newRow("query") << 1 << false;
        QTest::newRow("add") << 0 << false;
        QTest::newRow("modify") << 2 << true;
        QTest::newRow("delete") << 3 << true;
    }
    void gridClickLoadsOnlyOnModifyAndDelete() {
        QFETCH(int, tab);
        QFETCH(bool, loads);
        InsertSchool();
        auto w = Open();
        Query(*w);
        if (tab != 1) ClickTab(*w, tab);
        // Taken after the tab switch, as the query and add tabs show different hints.
        const QStringList before = BoxTexts(*w);
        ClickGridRow(*w, 2);
        if (!loads) {
            QCOMPARE(BoxTexts(*w), before);
            return;
        }
        // Grid row 2 is kLi.
        QCOMPARE(BoxTexts(*w), kLi);
        QVERIFY((tab == 2 ? w->Command3 : w->Command4)->isEnabled());
        // The number box is enabled on both tabs and gets the entry colour on both. The telephone
        // box is disabled on the delete tab and stays grey there.
        QCOMPARE(BackOf(w->Text1[0]->editor()), EntryColor());
        QCOMPARE(BackOf(w->Text1[5]->editor()), tab == 2 ? EntryColor() : Grey());
        QCOMPARE(forms::TwipsHeight(w->Text1[7]), 600);
    }

    void modifyReplacesEveryRowOfTheNumber() {
        InsertSchool();
        InsertStudent(kZhang);  // the number stands twice in the table and in the grid
        auto w = Open();
        Query(*w);
        QCOMPARE(GridNumbers(*w), (QStringList{kZhang[0], kLi[0], kZhang2[0], kZhang[0]}));
        ClickTab(*w, 2);
        ClickGridRow(*w, 1);
        Type(*w, 7, "  新地址 ");
        // The remark box loaded empty; leaving it gives it its hint, which stores no remark.
        w->Text1[8]->setFocus(Qt::TabFocusReason);
        Click(w->Command3);
        QCOMPARE(recorder_->entries(), Messages{Msg("学籍信息修改成功!", kInfo)});
        QStringList changed = kZhang;
        changed[7] = "新地址";
        // Both rows of the number are replaced by a single one, so the four rows of the table
        // become three. The address is stored without its blanks.
        QCOMPARE(db_->Rows("select * from student_Form where student_NO=?", {kZhang[0]}),
                 QList<QStringList>{changed});
        QCOMPARE(db_->Value("select count(*) from student_Form"), "3");
        // The last grid row of the number shows the change; the first is left alone.
        QCOMPARE(GridRow(*w->MSFlexGrid1, 4), changed);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1), kZhang);
        QCOMPARE(BoxTexts(*w), kEntryHints);
        QVERIFY(!w->Command3->isEnabled());
    }

    void aLoadedStudentSavesAgainUnchanged() {
        InsertStudent(kLi);
        auto w = Open();
        ClickTab(*w, 2);
        QTest::keyClicks(w->Text1[0]->editor(), kLi[0]);
        // A stored date is loaded in a form that the entry checks accept, so saving without any
        // edit must succeed and leave the row as it was.
        QCOMPARE(w->Text1[3]->text(), "1988-07-12");
        Click(w->Command3);
        QCOMPARE(recorder_->entries(), Messages{Msg("学籍信息修改成功!", kInfo)});
        QCOMPARE(db_->Rows("select * from student_Form"), QList<QStringList>{kLi});
        QCOMPARE(w->MSFlexGrid1->rows(), 1);  // not in the grid: the grid is left alone
    }

    void modifyRunsTheEntryChecks() {
        InsertStudent(kLi);
        auto w = Open();
        ClickTab(*w, 2);
        QTest::keyClicks(w->Text1[0]->editor(), kLi[0]);
        Type(*w, 3, "x");  // entering selected the stored date, so it is typed over
        Click(w->Command3);
        QCOMPARE(recorder_->entries(),
                 Messages{Msg("出生日期应为日期格式(yyyy-mm-dd)!", kWarning)});
        QCOMPARE(QApplication::focusWidget(), w->Text1[3]->editor());
        QCOMPARE(w->Text1[3]->text(), "x");
        QCOMPARE(db_->Rows("select * from student_Form"), QList<QStringList>{kLi});
    }

    void failedWritesChangeNothing_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("add") << 0;
        QTest::newRow("modify") << 2;
    }
    void failedWritesChangeNothing() {
        QFETCH(int, tab);
        InsertStudent(kLi);
        auto w = Open();
        Query(*w);
        ClickTab(*w, tab);
        if (tab == 0) {
            // A free number and valid entries get the add past its own checks, so that the insert
            // itself is what fails.
            FillEntries(*w, {"2006010109", "王小明", "男", "1990-3-5", "20060102", "123",
                             "2006-9-1", "合肥", ""});
        } else {
            ClickGridRow(*w, 1);
            Type(*w, 7, "elsewhere");
        }
        // The table refuses every new row, after a modify has deleted the old one.
        db_->Exec(
            "create trigger refuse before insert on student_Form "
            "begin select raise(abort, 'refused'); end");
        const QStringList before = BoxTexts(*w);
        Click(tab == 0 ? w->Command1 : w->Command3);
        // One message only. Just the prefix of its text is compared, because the rest of it
        // depends on the error.
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries()[0].title, kWarning);
        QVERIFY(recorder_->entries()[0].text.startsWith("查询错误: "));
        // For modify this shows that the delete is undone when the insert fails: the old row must
        // still be there.
        QCOMPARE(db_->Rows("select * from student_Form"), QList<QStringList>{kLi});
        // No reset follows a failed write, so the entries remain for another try.
        QCOMPARE(BoxTexts(*w), before);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1), kLi);
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
    }

    void deleteMarksTheLowerRowAndKeepsScoresAndRewards() {
        InsertSchool();
        InsertStudent(kZhang);
        // Gives the student a score and a reward, both of which must outlive the deleted student
        // row.
        db_->Exec(
            "insert into score_Form values ('06120110000011', '2006-1', '20060101', ?, "
            "'高等数学', '92')",
            {kZhang[0]});
        db_->Exec("insert into prize_Stud values ('06120110000314', ?, '2006-12-01', '三好学生')",
                  {kZhang[0]});
        auto w = Open();
        Query(*w);
        ClickTab(*w, 3);
        ClickGridRow(*w, 1);
        QVERIFY(w->Command4->isEnabled());
        Click(w->Command4);
        QCOMPARE(recorder_->entries(), Messages{Msg("学籍信息已经删除!", kInfo)});
        QCOMPARE(db_->Value("select count(*) from student_Form where student_NO=?", {kZhang[0]}),
                 "0");
        // The number stood twice in the table and both rows go, leaving two of four.
        QCOMPARE(db_->Value("select count(*) from student_Form"), "2");
        QCOMPARE(db_->Value("select count(*) from score_Form"), "1");
        QCOMPARE(db_->Value("select count(*) from prize_Stud"), "1");
        // The grid keeps its row count: all nine cells of the lower matching row are overwritten
        // with the mark, while row 1 still shows the old data.
        QCOMPARE(GridRow(*w->MSFlexGrid1, 4), QStringList(9, "已删除"));
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1), kZhang);
        // The delete tab as it was chosen.
        QCOMPARE(w->Text1[0]->text(), "在此输入学生学号");
        for (int i = 1; i < 9; ++i) QVERIFY(!w->Text1[i]->isEnabled());
        QVERIFY(!w->Combo1->isEnabled());
        QVERIFY(!w->Command4->isEnabled());

        // A marked row names no student.
        recorder_->clear();
        ClickGridRow(*w, 4);
        // The click copies the row's cells into the boxes whatever they hold. The mark is no
        // registered number, so deleting stays disabled.
        QCOMPARE(BoxTexts(*w), QStringList(9, "已删除"));
        QVERIFY(!w->Command4->isEnabled());
        QVERIFY(recorder_->entries().isEmpty());
    }
};

// Supplies main with the application object that widgets need. The moc file must follow the class
// because a class with Q_OBJECT declared in a .cpp file gets its generated code through this
// include.
QTEST_MAIN(TestFrmstsi)
#include "test_frmstsi.moc"
