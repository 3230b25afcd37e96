/*
 * Exercises the window where awards are given to students and the catalogue of award kinds is
 * kept. Entries go in through the boxes and the list, Label6[0] gives an award, Label6[1] removes
 * the current grid row, and Command1 and Command2 add and delete a kind. Results are read from
 * three places: the widgets, the tables behind db_ and the messages in recorder_. Tests that need
 * known keys call UseDraws before Open, because the window takes its first key while opening.
 */
#include <QApplication>
#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/form.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"
#include "screens/prizes/frmprpi.h"
#include "shared/rowkey.h"

using fixture::Find;
using fixture::GridRow;
using fixture::Messages;
using fixture::Msg;
using fixture::TypeOver;
using screens::frmprpi;

namespace {

// SetUp registers both students. Awards go mostly to the first; the second owns rows that must
// stay untouched.
const QString kStudent = "2006010101";
const QString kOtherStudent = "2006010102";

void AddStudent(const fixture::TempDatabase& db, const QString& number) {
    db.Exec(
        "insert into student_Form values (?, '张三', '男', '1988-03-05', '20060101', '', "
        "'2006-09-01', '', '')",
        {number});
}

// Writes to the table directly, past the checks of the screen, so a test can store an award under
// a number that no student has, such as "2006".
void AddAward(const fixture::TempDatabase& db, const QString& key, const QString& student,
              const QString& date, const QString& kind) {
    db.Exec("insert into prize_Stud values (?, ?, ?, ?)", {key, student, date, kind});
}

// A fixed clock and a given sequence of drawn numbers for NewRowKey.
const QDateTime kMoment(QDate(2006, 12, 1), QTime(8, 30, 15));

// Replaces the clock and the random numbers behind new keys. The function handed over outlives
// this call, so the remaining draws live in a shared pointer that its copies share. Once the list
// is used up it gives 99 instead of taking from an empty list.
void UseDraws(QList<int> draws) {
    auto remaining = std::make_shared<QList<int>>(std::move(draws));
    shared::SetRowKeySources(
        [] { return kMoment; },
        [remaining] { return remaining->isEmpty() ? 99 : remaining->takeFirst(); });
}

// The key a window should show when the fixed clock and this draw are used, for comparison with
// Text3[0] and the stored rows.
QString KeyOf(int number) { return shared::RowKeyOf(kMoment, number); }

// Reads the colour from the palette, which needs no painting or screenshot.
QColor BackOf(const forms::Label* label) { return label->palette().color(QPalette::Window); }

}  // namespace

class TestFrmprpi : public fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<frmprpi> Open() { return OpenWindow<frmprpi>(); }
    // Chooses a kind by its text. An unknown kind leaves the choice as it was and fails at the
    // comparison, except for the empty text, which also reads the same when nothing is chosen.
    static void PickKind(frmprpi& w, const QString& kind) {
        for (int i = 0; i < w.List1->count(); ++i)
            if (w.List1->itemText(i) == kind) w.List1->setListIndex(i);
        QCOMPARE(w.List1->text(), kind);
    }
    static void ClickGridRow(frmprpi& w, int row) {
        // Column 3 is the first visible column after the fixed one, since 1 and 2 are hidden and
        // cannot be clicked.
        fixture::ClickCell(*w.MSFlexGrid1, row, 3);
        QCOMPARE(w.MSFlexGrid1->row(), row);
    }
    QList<QStringList> Awards() const {
        // In the order of insertion, so a test can refer to rows by position.
        return db_->Rows("select * from prize_Stud order by rowid");
    }

    void SetUp() override {
        AddStudent(*db_, kStudent);
        AddStudent(*db_, kOtherStudent);
        // The three kinds cover an English name for the comparisons that ignore case, a kind
        // without a note and a Chinese name with one. Counts of "3" in the tests below come from
        // here.
        db_->Exec(
            "insert into prize_Form values ('Merit', 'yearly'), ('警告处分', null), "
            "('三好学生', '年度评选')");
    }

  private Q_SLOTS:

    void opensWithHeaderKindsAndAFreshKey() {
        // An award exists, yet the grid has to open with the header alone, because no number has
        // been entered.
        AddAward(*db_, KeyOf(10), kStudent, "2006-12-01", "Merit");
        // The blanks around the name are there to be trimmed. Added last, it has to be the last
        // line of the list.
        db_->Exec("insert into prize_Form values ('  Old ', '')");
        // Taken before and after opening, because the second may change in between; the key may
        // carry either time.
        const QString before = QDateTime::currentDateTime().toString("yyMMddHHmmss");
        auto w = Open();
        const QString after = QDateTime::currentDateTime().toString("yyMMddHHmmss");

        QCOMPARE(w->windowTitle(), "奖惩信息->设  置");
        const QString key = w->Text3[0]->text();
        QCOMPARE(key.size(), 14);
        QVERIFY2(key.left(12) == before || key.left(12) == after, qPrintable(key));
        // Fourteen characters: twelve for the time down to the second, then two for a number from
        // 10 to 99, which is never shorter than two digits.
        const int drawn = key.right(2).toInt();
        QVERIFY(drawn >= 10 && drawn <= 99);
        QVERIFY(!Find<forms::TextBox>(w.get(), "Text3(0)")->isVisible());

        forms::FlexGrid* grid = Find<forms::FlexGrid>(w.get(), "MSFlexGrid1");
        QCOMPARE(grid->rows(), 1);
        QCOMPARE(grid->cols(), 5);
        QCOMPARE(grid->fixedCols(), 1);
        QCOMPARE(GridRow(*grid, 0), (QStringList{"", "", "", "奖惩日期", "奖惩名称"}));
        QCOMPARE(grid->colWidth(0), 300);
        // The award's key and the student number are in the grid but not shown; removing a row is
        // checked against the key.
        QVERIFY(grid->isColumnHidden(1));
        QVERIFY(grid->isColumnHidden(2));
        QCOMPARE(grid->colWidth(3), 1200);
        QCOMPARE(grid->colWidth(4), 1200);

        // In the order of the table, trimmed, with nothing chosen.
        forms::ListBox* list = Find<forms::ListBox>(w.get(), "List1");
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->itemText(0), "Merit");
        QCOMPARE(list->itemText(1), "警告处分");
        QCOMPARE(list->itemText(2), "三好学生");
        QCOMPARE(list->itemText(3), "Old");
        QCOMPARE(list->listIndex(), -1);

        // Compared with the grid itself, which takes the focus directly, unlike a text box with
        // its inner editor.
        QCOMPARE(QApplication::focusWidget(), grid);
        QVERIFY(!w->Text1[1]->locked());
        QCOMPARE(recorder_->entries(), Messages{});
    }

    void opensAsAChildWindowWithTheFocusInTheGrid() {
        QMdiArea area;
        area.resize(800, 600);
        // Focus is given only in an active window, so the area has to be active before the child
        // is added.
        QVERIFY(fixture::ShowActive(&area));
        auto* w = new frmprpi;
        QMdiSubWindow* sub = forms::ShowMdiChild(&area, w, 45, 435);
        // Activation and focus arrive through the event loop, so both are waited for and not
        // checked at once.
        QTRY_COMPARE(area.activeSubWindow(), sub);
        QTRY_COMPARE(QApplication::focusWidget(), w->MSFlexGrid1);
        // The child keeps its own size, converted from twips, and is not stretched to the area.
        QCOMPARE(w->size(), QSize(forms::Twips(9765), forms::Twips(5700)));
    }

    void gridIsRefilledOnEveryDigit() {
        // Awards under "2006" and "200601010" are hits at the fourth and ninth digit, which makes
        // the refill visible while typing.
        AddAward(*db_, KeyOf(11), "2006", "2006-01-05", "Merit");
        AddAward(*db_, KeyOf(12), kStudent, "2006-12-01", "三好学生");
        AddAward(*db_, KeyOf(13), "200601010", "2006-02-01", "Merit");
        AddAward(*db_, KeyOf(14), kStudent, "2006-12-20", "Merit");
        auto w = Open();
        // Row counts with the header included. The number has to match as a whole: a match on the
        // beginning would give 5 rows at "2006" instead of 2. Lengths not listed here expect the
        // header alone, 1.
        const QMap<QString, int> expected = {{"2006", 2}, {"200601010", 2}, {kStudent, 3}};
        QString typed;
        for (const QChar digit : kStudent) {
            QTest::keyClick(w->Text2->editor(), digit.toLatin1());
            typed += digit;
            QCOMPARE(w->MSFlexGrid1->rows(), expected.value(typed, 1));
        }
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1),
                 (QStringList{"", KeyOf(12), kStudent, "2006-12-01", "三好学生"}));
        QCOMPARE(GridRow(*w->MSFlexGrid1, 2),
                 (QStringList{"", KeyOf(14), kStudent, "2006-12-20", "Merit"}));
        // Taking a digit back refills too; blanks around the number do not matter.
        QTest::keyClick(w->Text2->editor(), Qt::Key_Backspace);
        // Nine digits are left, so the single award under "200601010" is back.
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        QCOMPARE(w->MSFlexGrid1->textMatrix(1, 2), "200601010");
        w->Text2->setText("  " + kStudent + " ");
        QCOMPARE(w->MSFlexGrid1->rows(), 3);
        QCOMPARE(recorder_->entries(), Messages{});
    }

    // Each row breaks one or more rules, and the message shows which was checked first. The order
    // is number given, number registered, date given, date valid, kind chosen. The last column
    // names the widget that has to get the focus. The blank at the start of some messages is part
    // of the text.
    void giveRefusals_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no number") << ""
                                   << "2006-12-01" << true << " 请输入学号!"
                                   << "提示"
                                   << "Text2";
        QTest::newRow("unknown number before a missing date")
            << "20060199"
            << "" << false << "请确认此学号的学籍信息已存在!"
            << "警告"
            << "Text2";
        // Three blanks are not an empty box: they pass the first check and fail as an unknown
        // number.
        QTest::newRow("blanks only number")
            << "   "
            << "2006-12-01" << true << "请确认此学号的学籍信息已存在!"
            << "警告"
            << "Text2";
        QTest::newRow("no date before no kind") << kStudent << "" << false << " 请输入奖惩日期!"
                                                << "提示"
                                                << "Text3(1)";
        // Month 13 has the right shape but is no date, so a check of the pattern alone would let
        // it through.
        QTest::newRow("not a date")
            << kStudent << "2006-13-01" << true << "奖惩日期应为日期格式(yyyy-mm-dd)!"
            << "警告"
            << "Text3(1)";
        QTest::newRow("no kind") << kStudent << "2006-12-01" << false << " 请选择奖惩名称!"
                                 << "提示"
                                 << "List1";
    }
    void giveRefusals() {
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(bool, pick);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        auto w = Open();
        // Remembered to show below that a refusal does not use up the key.
        const QString key = w->Text3[0]->text();
        TypeOver(w->Text2, number);
        TypeOver(w->Text3[1], date);
        if (pick) PickKind(*w, "Merit");
        w->Command2->setFocus();  // somewhere else, so the focus move shows
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);

        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        QWidget* target = Find<QWidget>(w.get(), focus);
        // In a text box the focus is on the inner editor; the list holds it itself.
        if (auto* box = qobject_cast<forms::TextBox*>(target)) target = box->editor();
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(Awards().isEmpty());
        // After a refusal the key and the entries are as they were, so the user corrects one thing
        // and tries again.
        QCOMPARE(w->Text3[0]->text(), key);
        QCOMPARE(w->Text2->text(), number);
        QCOMPARE(w->Text3[1]->text(), date);
    }

    void sameAwardTwiceGivesTwoRowsWithTheirOwnKeys() {
        // Opening takes 11. The first click stores 11 and draws 12, the second stores 12 and draws
        // 13.
        UseDraws({11, 12, 13});
        auto w = Open();
        QCOMPARE(w->Text3[0]->text(), KeyOf(11));
        w->Text2->setText(" " + kStudent);  // one longer than typing allows
        // Neither full nor trimmed: it has to be stored as 2006-12-01 while the box keeps what was
        // typed.
        TypeOver(w->Text3[1], "2006-12-1 ");
        PickKind(*w, "警告处分");
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);

        QCOMPARE(recorder_->entries(), Messages{});
        // Nothing but the key tells the two rows apart, and equal awards are allowed.
        QCOMPARE(Awards(), (QList<QStringList>{{KeyOf(11), kStudent, "2006-12-01", "警告处分"},
                                               {KeyOf(12), kStudent, "2006-12-01", "警告处分"}}));
        QCOMPARE(w->Text3[0]->text(), KeyOf(13));
        QCOMPARE(w->MSFlexGrid1->rows(), 3);
        QCOMPARE(w->MSFlexGrid1->textMatrix(2, 1), KeyOf(12));
        // Everything stays in place for the next award.
        QCOMPARE(w->Text2->text(), " " + kStudent);
        QCOMPARE(w->Text3[1]->text(), "2006-12-1 ");
        QCOMPARE(w->List1->text(), "警告处分");
    }

    void takenKeyIsDrawnAgain() {
        // The first two draws give a key that another award already has.
        AddAward(*db_, KeyOf(11), kOtherStudent, "2006-11-11", "Merit");
        // The key with 11 is taken and turns up twice, 12 is stored, and 13 is ready for the next
        // award.
        UseDraws({11, 11, 12, 13});
        auto w = Open();
        TypeOver(w->Text2, kStudent);
        TypeOver(w->Text3[1], "2006-12-01");
        PickKind(*w, "Merit");
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);

        // Drawing again happens without telling the user.
        QCOMPARE(recorder_->entries(), Messages{});
        QCOMPARE(Awards(), (QList<QStringList>{{KeyOf(11), kOtherStudent, "2006-11-11", "Merit"},
                                               {KeyOf(12), kStudent, "2006-12-01", "Merit"}}));
        QCOMPARE(w->Text3[0]->text(), KeyOf(13));
    }

    void dateShowsAsYearMonthDay_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short month and day") << "2006-3-5"
                                             << "2006-03-05";
        QTest::newRow("slashes") << "2006/12/1"
                                 << "2006-12-01";
        QTest::newRow("already full") << "2006-12-31"
                                      << "2006-12-31";
    }
    // The same form is expected in the grid and in the table, so the date is already normalised
    // when it is stored and not just when it is shown.
    void dateShowsAsYearMonthDay() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto w = Open();
        TypeOver(w->Text2, kStudent);
        TypeOver(w->Text3[1], typed);
        PickKind(*w, "Merit");
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{});
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        QCOMPARE(w->MSFlexGrid1->textMatrix(1, 3), shown);
        QCOMPARE(db_->Value("select prize_Date from prize_Stud"), shown);
    }

    void removeTakesExactlyTheCurrentRow() {
        // The first two awards are equal except for the key, so a delete by student, date and kind
        // would take both.
        AddAward(*db_, KeyOf(21), kStudent, "2006-12-01", "Merit");
        AddAward(*db_, KeyOf(22), kStudent, "2006-12-01", "Merit");  // the same but its key
        AddAward(*db_, KeyOf(23), kStudent, "2006-12-02", "三好学生");
        AddAward(*db_, KeyOf(24), kOtherStudent, "2006-12-01", "Merit");
        auto w = Open();
        TypeOver(w->Text2, kStudent);
        // The header and three awards; the fourth belongs to the other student and is not listed.
        QCOMPARE(w->MSFlexGrid1->rows(), 4);

        // The header row is current: nothing happens.
        QCOMPARE(w->MSFlexGrid1->row(), 0);
        QTest::mouseClick(w->Label6[1], Qt::LeftButton);
        QCOMPARE(Awards().size(), 4);
        QCOMPARE(w->MSFlexGrid1->rows(), 4);

        // Grid row 2 is the award with draw 22, the second of the two equal ones.
        ClickGridRow(*w, 2);
        QTest::mouseClick(w->Label6[1], Qt::LeftButton);
        const QList<QStringList> left = Awards();
        QCOMPARE(left.size(), 3);
        QCOMPARE(left.at(0).at(0), KeyOf(21));
        QCOMPARE(left.at(1).at(0), KeyOf(23));
        QCOMPARE(left.at(2).at(0), KeyOf(24));
        QCOMPARE(w->MSFlexGrid1->rows(), 3);
        QCOMPARE(w->MSFlexGrid1->textMatrix(1, 1), KeyOf(21));
        QCOMPARE(w->MSFlexGrid1->textMatrix(2, 1), KeyOf(23));
        // The refill leaves no row chosen, so a second click cannot take another award.
        QTest::mouseClick(w->Label6[1], Qt::LeftButton);
        QCOMPARE(Awards().size(), 3);
        QCOMPARE(recorder_->entries(), Messages{});
    }

    // The note is found by the kind's name, whatever the case and the blanks around it, but not by
    // a part of the name. The last column says whether the note is locked, which depends on the
    // kind being known and not on having a note.
    void noteLookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("locked");
        QTest::newRow("known kind") << "Merit"
                                    << "yearly" << true;
        QTest::newRow("other case, blanks around") << " merit "
                                                   << "yearly" << true;
        QTest::newRow("kind without a note") << "警告处分"
                                             << "" << true;
        QTest::newRow("part of a name") << "Meri"
                                        << "" << false;
    }
    void noteLookup() {
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(bool, locked);
        auto w = Open();
        // Text that has to disappear, so an empty result cannot be one that was there all along.
        w->Text1[1]->setText("typed before");
        w->Text1[0]->setText(name);
        QCOMPARE(w->Text1[1]->text(), note);
        QCOMPARE(w->Text1[1]->locked(), locked);
        // One more letter names no kind: the note empties and can be typed again.
        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Z);
        QCOMPARE(w->Text1[1]->text(), QString());
        QVERIFY(!w->Text1[1]->locked());
        // A change of the note looks nothing up.
        w->Text1[1]->setText("x");
        QCOMPARE(w->Text1[0]->text(), name + "z");
        QCOMPARE(recorder_->entries(), Messages{});
    }

    void addKindRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << ""
                               << " 奖惩名称不能为空!"
                               << "提示";
        QTest::newRow("existing, other case") << "MERIT"
                                              << "此奖惩名称已经存在!"
                                              << "警告";
        QTest::newRow("existing, blanks around") << "  警告处分 "
                                                 << "此奖惩名称已经存在!"
                                                 << "警告";
    }
    void addKindRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, title);
        auto w = Open();
        // Set rather than typed, so the name is in the box exactly as given, blanks included.
        w->Text1[0]->setText(name);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
        // Still the three kinds of SetUp. The refused name stays in its box to be corrected.
        QCOMPARE(db_->Value("select count(*) from prize_Form"), "3");
        QCOMPARE(w->Text1[0]->text(), name);
    }

    void addKindStoresTrimmedAndRebuildsTheList() {
        auto w = Open();
        // Chosen so that the -1 at the end shows that rebuilding the list drops the choice.
        w->List1->setListIndex(0);
        TypeOver(w->Text1[0], "  Prize ");
        // Only the blanks at the ends go; the line break inside the note has to survive.
        w->Text1[1]->setText(" first\nline ");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("奖惩信息添加成功!", "提示")});
        QCOMPARE(db_->Rows("select * from prize_Form where prize_Name='Prize'"),
                 (QList<QStringList>{{"Prize", "first\nline"}}));
        QCOMPARE(w->Text1[0]->text(), QString());
        QCOMPARE(w->Text1[1]->text(), QString());
        // The name box is empty again and names no kind, so a note for the next one can be typed.
        QVERIFY(!w->Text1[1]->locked());
        QCOMPARE(w->List1->count(), 4);
        QCOMPARE(w->List1->itemText(3), "Prize");
        QCOMPARE(w->List1->listIndex(), -1);
    }

    void deleteKindLeavesAwardsAlone() {
        // An award of the kind about to be deleted. It holds the name itself, so it stays readable
        // without the catalogue.
        AddAward(*db_, KeyOf(31), kStudent, "2006-12-01", "Merit");
        auto w = Open();
        TypeOver(w->Text2, kStudent);

        // Nothing chosen: nothing at all.
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{});
        QCOMPARE(db_->Value("select count(*) from prize_Form"), "3");

        PickKind(*w, "Merit");
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        // The message comes once, from the second click; the first, with nothing chosen, was
        // silent.
        QCOMPARE(recorder_->entries(), Messages{Msg("奖惩信息已经删除!", "提示")});
        QCOMPARE(db_->Rows("select prize_Name from prize_Form order by rowid"),
                 (QList<QStringList>{{"警告处分"}, {"三好学生"}}));
        QCOMPARE(w->List1->count(), 2);
        QCOMPARE(w->List1->listIndex(), -1);
        QCOMPARE(Awards().size(), 1);
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        // The grid still shows the award under the deleted kind's name.
        QCOMPARE(w->MSFlexGrid1->textMatrix(1, 4), "Merit");
    }

    // A kind stored under blanks alone lists as an empty line: choosing it chooses nothing.
    void deleteWithAnEmptyLineChosenDoesNothing() {
        db_->Exec("insert into prize_Form values ('', 'blank')");
        auto w = Open();
        PickKind(*w, "");
        // PickKind cannot tell an empty line chosen from nothing chosen, as both read as an empty
        // text, so the position is checked too.
        QCOMPARE(w->List1->listIndex(), 3);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{});
        // The three kinds of SetUp and the blank one: none was deleted.
        QCOMPARE(db_->Value("select count(*) from prize_Form"), "4");
        QCOMPARE(w->List1->listIndex(), 3);
    }

    // The student check cannot be answered: the failure is told, and nothing else.
    void failedStudentCheckEndsTheGiving() {
        auto w = Open();
        const QString key = w->Text3[0]->text();
        TypeOver(w->Text2, kStudent);
        TypeOver(w->Text3[1], "2006-12-01");
        PickKind(*w, "Merit");
        // Dropped only after the entries are made, so that opening and filling in still work and
        // the check of the student is the first to fail.
        db_->Exec("drop table student_Form");
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);
        // A single message: the failure must not be followed by the one saying that the number is
        // not registered.
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        QVERIFY(recorder_->entries().at(0).text.startsWith("查询错误: "));
        QVERIFY(Awards().isEmpty());
        QCOMPARE(w->Text3[0]->text(), key);
    }

    void failedWritesAreToldNeverReportedDone() {
        // The triggers make the insert and the delete fail while reading still works, so the
        // window opens and fills as usual.
        db_->Exec(
            "create trigger no_awards before insert on prize_Stud "
            "begin select raise(abort, 'awards are closed'); end");
        db_->Exec(
            "create trigger keep_kinds before delete on prize_Form "
            "begin select raise(abort, 'kinds are kept'); end");
        // Opening takes 41. The 42 is there for a next key that must not be drawn after a failed
        // insert.
        UseDraws({41, 42});
        auto w = Open();
        TypeOver(w->Text2, kStudent);
        TypeOver(w->Text3[1], "2006-12-01");
        PickKind(*w, "Merit");
        QTest::mouseClick(w->Label6[0], Qt::LeftButton);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        QVERIFY(recorder_->entries().at(0).text.startsWith("查询错误: "));
        QVERIFY(Awards().isEmpty());
        QCOMPARE(w->Text3[0]->text(), KeyOf(41));  // the key was not used up

        // Emptied so that the count below covers the delete alone.
        recorder_->clear();
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        // The database's own reason reaches the user.
        QVERIFY(recorder_->entries().at(0).text.contains("kinds are kept"));
        // The list still offers the kind that could not be deleted.
        QCOMPARE(w->List1->count(), 3);
    }

    void failedReadCountsAsNoRowsAndIsToldOnce() {
        // Dropped before the window opens, so the failure can show from then on; opening and the
        // first digit together may give one message.
        db_->Exec("drop table prize_Stud");
        auto w = Open();
        QTest::keyClick(w->Text2->editor(), '2');
        QCOMPARE(w->MSFlexGrid1->rows(), 1);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        QVERIFY(recorder_->entries().at(0).text.startsWith("查询错误: "));
    }

    void hoverColours() {
        auto w = Open();
        const QColor grey = forms::LayoutColor(0x00C0C0C0);
        const QColor white = forms::LayoutColor(0x00FFFFFF);
        // Both start grey, so a later white can only come from the mouse.
        QCOMPARE(BackOf(w->Label6[0]), grey);
        QCOMPARE(BackOf(w->Label6[1]), grey);

        QTest::mouseMove(w->Label6[0], w->Label6[0]->rect().center());
        QCOMPARE(BackOf(w->Label6[0]), white);
        QCOMPARE(BackOf(w->Label6[1]), grey);
        // The grid, the list and the boxes leave the arrows alone.
        QTest::mouseMove(w->MSFlexGrid1->viewport(), QPoint(20, 20));
        QTest::mouseMove(w->List1->viewport(), QPoint(20, 20));
        QTest::mouseMove(w->Text2->editor(), QPoint(5, 5));
        // Passing over these widgets does not count as leaving the arrow, so it stays highlighted.
        QCOMPARE(BackOf(w->Label6[0]), white);

        // An empty spot of the catalogue editor's frame, between the note and the buttons.
        QTest::mouseMove(w->Label7[2], QPoint(forms::Twips(200), forms::Twips(3540)));
        QCOMPARE(BackOf(w->Label6[0]), grey);

        QTest::mouseMove(w->Label6[1], w->Label6[1]->rect().center());
        QTest::mouseMove(w->Label6[0], w->Label6[0]->rect().center());
        // Going straight from one arrow to the other does not reset the first, so both are white
        // until the mouse reaches a frame or the bare window.
        QCOMPARE(BackOf(w->Label6[0]), white);
        QCOMPARE(BackOf(w->Label6[1]), white);
        // The bare window, left of the frames.
        QTest::mouseMove(w.get(), QPoint(forms::Twips(100), forms::Twips(100)));
        QCOMPARE(BackOf(w->Label6[0]), grey);
        QCOMPARE(BackOf(w->Label6[1]), grey);
    }
};

QTEST_MAIN(TestFrmprpi)
#include "test_frmprpi.moc"
