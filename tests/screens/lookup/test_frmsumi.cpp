/*
 * Drives the lookup window through its number box and checks what the register panel and the two
 * grids, rewards and scores, show in answer. A slot fills the database with FillSchool, opens the
 * window, puts a number into Text1[0] by keystrokes or setText, and reads the widgets back. Panel
 * and grids are looked up separately, so one can show while the other stays hidden. The data has
 * to be in place before the number is entered, because the change of text is what starts the
 * lookups.
 */
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <memory>

#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/panel.h"
#include "forms/textbox.h"
#include "screens/lookup/frmsumi.h"

using fixture::GridRow;
using fixture::GridRows;

namespace {

// The blank captions belong to the columns of zero width, here the row's key and the student
// number; VerifySetUpAsAtLoad checks both lists together.
const QStringList kPrizeHeaders = {"", "", "奖惩日期", "奖惩名称"};
const QStringList kScoreHeaders = {"", "考试期号", "学生班号", "", "考试课程", "考试分数"};

// The data rows in no particular order (the database is asked for none).
QList<QStringList> DataRows(const forms::FlexGrid* grid) {
    QList<QStringList> rows = GridRows(*grid);
    // QStringList compares cell by cell from the first column, which holds the row's key, so the
    // order is fixed whatever the database returned.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList Widths(const forms::FlexGrid* grid) {
    QStringList widths;
    for (int col = 0; col < grid->cols(); ++col) widths << QString::number(grid->colWidth(col));
    return widths;
}

// Starts at 1 because Text1[0] is the box the number is typed into, not part of the entry found.
QStringList Entry(const screens::frmsumi& w) {
    QStringList texts;
    for (int i = 1; i <= 6; ++i) texts << w.Text1[i]->text();
    return texts;
}

const QStringList kNoEntry = {"", "", "", "", "", ""};

}  // namespace

class TestFrmsumi : public fixture::ScreenTest {
    Q_OBJECT

    // Student 2006010101 with a reward and two scores; 2006010102 with neither; 2006019999
    // deleted from the register, its reward and score left behind.
    void FillSchool() {
        // The second student carries the awkward values: blanks around the name, a null birth date
        // and empty texts.
        db_->Exec(
            "insert into student_Form values "
            "('2006010101', '张三', '男', '1988-03-05', '20060101', '0551-62901234', "
            "'2006-09-01', '合肥', ''), "
            "('2006010102', ' 李四 ', '女', null, '20060101', '', '2006-09-01', '', '')");
        // The date 2006-3-5 is stored without leading zeros on purpose, so that the grid's
        // 2006-03-05 proves formatting.
        db_->Exec(
            "insert into prize_Stud values ('06120110000314', '2006010101', '2006-3-5', "
            "'三好学生'), ('06120110000415', '2006019999', '2006-12-20', '警告处分')");
        db_->Exec(
            "insert into score_Form values "
            "('06120110000011', '2006-1', '20060101', '2006010101', '高等数学', '92'), "
            "('06120110000112', '2006-1', '20060101', '2006010101', '大学英语', null), "
            "('06120110000213', '2006-2', '20060101', '2006019999', '体育', '70')");
    }
    std::unique_ptr<screens::frmsumi> Open() { return OpenWindow<screens::frmsumi>(); }
    // The keys go to the inner editor and add to what is there, so typing nine digits and then one
    // more makes a ten-digit number; setText replaces the whole text instead.
    static void Type(screens::frmsumi& w, const QString& ascii) {
        QTest::keyClicks(w.Text1[0]->editor(), ascii);
    }
    // A failed QVERIFY or QCOMPARE returns from this helper alone: the test is marked as failed,
    // but the calling slot runs on.
    static void VerifySetUpAsAtLoad(const screens::frmsumi& w) {
        QVERIFY(!w.MSFlexGrid1->isVisible());
        QCOMPARE(w.MSFlexGrid1->rows(), 1);
        QCOMPARE(GridRow(*w.MSFlexGrid1, 0), kPrizeHeaders);
        QCOMPARE(Widths(w.MSFlexGrid1), QStringList({"0", "0", "1700", "1700"}));
        QVERIFY(!w.MSFlexGrid2->isVisible());
        QCOMPARE(w.MSFlexGrid2->rows(), 1);
        QCOMPARE(GridRow(*w.MSFlexGrid2, 0), kScoreHeaders);
        QCOMPARE(Widths(w.MSFlexGrid2), QStringList({"0", "1550", "1550", "0", "1550", "1550"}));
    }

    void TearDown() override {
        QVERIFY(recorder_->entries().isEmpty());  // this screen never shows a message
    }

  private Q_SLOTS:
    void opensShowingOnlyTheNumberBox() {
        FillSchool();
        auto w = Open();
        QCOMPARE(w->windowTitle(), "个人信息->查  询");
        QVERIFY(!w->Picture1->isVisible());
        QVERIFY(w->Label1[0]->isVisible());
        QVERIFY(w->Label2[0]->isVisible());
        QVERIFY(w->Label2[1]->isVisible());
        VerifySetUpAsAtLoad(*w);
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
    }

    void aKnownNumberShowsTheEntryAndOneDigitLessHidesIt() {
        FillSchool();
        auto w = Open();
        // Nine of the ten digits match no student. The tenth completes the number and shows the
        // panel without Enter or a button.
        Type(*w, "200601010");
        QVERIFY(!w->Picture1->isVisible());
        Type(*w, "1");
        QVERIFY(w->Picture1->isVisible());
        // Plain stored text, dates unformatted; the 13-character telephone shows whole
        // although the box takes only 10 typed characters.
        QCOMPARE(Entry(*w), QStringList({"张三", "男", "1988-03-05", "20060101", "0551-62901234",
                                         "2006-09-01"}));
        // Qt disables the children of a disabled widget with it, so what the panel holds can be
        // read but not edited.
        QVERIFY(!w->Picture1->isEnabled());

        QTest::keyClick(w->Text1[0]->editor(), Qt::Key_Backspace);
        QVERIFY(!w->Picture1->isVisible());
        // The boxes are emptied as well as hidden, so no earlier student's data waits behind the
        // panel.
        QCOMPARE(Entry(*w), kNoEntry);

        // Untrimmed and absent values as they are stored.
        w->Text1[0]->setText("2006010102");
        QVERIFY(w->Picture1->isVisible());
        // The null birth date reads as an empty text, and the blanks around the name survive.
        QCOMPARE(Entry(*w), QStringList({" 李四 ", "女", "", "20060101", "", "2006-09-01"}));
    }

    void gridsShowTheRowsColumnByColumn() {
        FillSchool();
        auto w = Open();
        w->Text1[0]->setText("2006010101");
        QVERIFY(w->MSFlexGrid1->isVisible());
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 0), kPrizeHeaders);
        // The date column in the grid reads yyyy-mm-dd.
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1),
                 QStringList({"06120110000314", "2006010101", "2006-03-05", "三好学生"}));
        QVERIFY(w->MSFlexGrid2->isVisible());
        QCOMPARE(GridRow(*w->MSFlexGrid2, 0), kScoreHeaders);
        // The null score of the second course comes out as an empty cell.
        QCOMPARE(DataRows(w->MSFlexGrid2),
                 QList<QStringList>(
                     {{"06120110000011", "2006-1", "20060101", "2006010101", "高等数学", "92"},
                      {"06120110000112", "2006-1", "20060101", "2006010101", "大学英语", ""}}));
    }

    // The rewards grid goes away and comes back set up afresh, not with the last rows.
    void aStudentWithoutRecordsHidesTheGridsAndTheHeadersReturn() {
        FillSchool();
        auto w = Open();
        // Fills both grids first; without this the next number would have no old rows to clear
        // away.
        w->Text1[0]->setText("2006010101");
        w->Text1[0]->setText("2006010102");
        QVERIFY(w->Picture1->isVisible());
        VerifySetUpAsAtLoad(*w);

        w->Text1[0]->setText("2006019999");
        QVERIFY(w->MSFlexGrid1->isVisible());
        // One header and one reward: rows left from the first student would make it more.
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 0), kPrizeHeaders);
        QCOMPARE(GridRow(*w->MSFlexGrid1, 1),
                 QStringList({"06120110000415", "2006019999", "2006-12-20", "警告处分"}));
    }

    void aDeletedStudentsRecordsStillShow() {
        FillSchool();
        auto w = Open();
        Type(*w, "2006019999");
        // The register no longer has this number, yet the rewards and scores are found by the
        // number alone.
        QVERIFY(!w->Picture1->isVisible());
        QCOMPARE(Entry(*w), kNoEntry);
        QVERIFY(w->MSFlexGrid1->isVisible());
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        QVERIFY(w->MSFlexGrid2->isVisible());
        QCOMPARE(w->MSFlexGrid2->rows(), 2);
        QCOMPARE(w->MSFlexGrid2->textMatrix(1, 4), "体育");
    }

    void blanksAroundTheNumberChangeNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("leading") << "  2006010101";
        QTest::newRow("trailing") << "2006010101 ";
        QTest::newRow("both") << " 2006010101  ";
    }
    void blanksAroundTheNumberChangeNothing() {
        QFETCH(QString, typed);
        FillSchool();
        auto w = Open();
        // Set, not typed: the box takes ten typed characters, blanks included.
        w->Text1[0]->setText(typed);
        QVERIFY(w->Picture1->isVisible());
        QCOMPARE(w->Text1[1]->text(), "张三");
        QCOMPARE(w->MSFlexGrid1->rows(), 2);
        // The header and two scores; the rewards grid above has the header and one reward.
        QCOMPARE(w->MSFlexGrid2->rows(), 3);
    }

    // A table that cannot be read counts as one without rows: the other lookups go on, and
    // typing is never interrupted by a message (cleanup checks that none was shown).
    void aFailedLookupShowsAsNothingFound() {
        FillSchool();
        // Dropped before the window opens, so that the very first lookup in the register already
        // fails.
        db_->Exec("drop table student_Form");
        auto w = Open();
        Type(*w, "2006010101");
        QVERIFY(!w->Picture1->isVisible());
        QCOMPARE(Entry(*w), kNoEntry);
        QVERIFY(w->MSFlexGrid1->isVisible());
        QCOMPARE(w->MSFlexGrid2->rows(), 3);
    }
};

// Supplies main with a QApplication. The moc file is included after it because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TestFrmsumi)
#include "test_frmsumi.moc"
