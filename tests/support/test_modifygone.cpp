// A modify of a row that another desk deleted after the operator picked or loaded it: the
// real windows of the classes, students and scores, the row deleted with plain SQL between
// the pick and the click on "修  改". Nothing is written back, and the operator is told.

#include <QTest>
#include <functional>

#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "support/screen.h"

using fixture::Find;
using fixture::Messages;
using fixture::Msg;

namespace {

const QString kWarningTitle = "警告";

forms::TextBox* Box(QWidget* w, const QString& name) { return Find<forms::TextBox>(w, name); }
void ClickNamed(QWidget* w, const QString& name) { fixture::Click(Find<QWidget>(w, name)); }

// One screen's modify: its rows in plain SQL, how the operator picks one and edits it, and
// the row that another desk then deletes.
struct Case {
    const char* name;
    QStringList seed;   // statements run before the window opens
    QString table;      // the table the modify writes
    QString order;      // its columns, to compare its rows
    QString deleteSql;  // another desk's delete of the picked row
    QString modify;     // the modify button's object name
    // Opens the window, picks the row and edits it; the window is returned open.
    std::function<std::unique_ptr<QWidget>()> pick;
};

std::unique_ptr<QWidget> PickClass() {
    auto w = std::make_unique<screens::frmclai>();
    if (!fixture::ShowActive(w.get())) qFatal("the classes window did not become active");
    ClickNamed(w.get(), "Label2(1)");
    fixture::ClickCell(*Find<forms::FlexGrid>(w.get(), "MSFlexGrid1"), 1, 1);
    Box(w.get(), "Text1(5)")->setText("软件3班");
    return w;
}

std::unique_ptr<QWidget> PickStudent() {
    auto w = std::make_unique<screens::frmstsi>();
    if (!fixture::ShowActive(w.get())) qFatal("the students window did not become active");
    ClickNamed(w.get(), "Label1(2)");
    forms::TextBox* number = Box(w.get(), "Text1(0)");
    number->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(number->editor(), "2006010101");
    Box(w.get(), "Text1(7)")->setText("新地址");
    return w;
}

std::unique_ptr<QWidget> PickScore() {
    auto w = std::make_unique<screens::frmscoi>();
    if (!fixture::ShowActive(w.get())) qFatal("the scores window did not become active");
    ClickNamed(w.get(), "Option1(1)");
    ClickNamed(w.get(), "Command3");  // the query: every score into the grid
    ClickNamed(w.get(), "Option1(2)");
    fixture::ClickCell(*Find<forms::FlexGrid>(w.get(), "MSFlexGrid1"), 1, 1);
    fixture::TypeOver(Box(w.get(), "Text3(2)"), "95");
    return w;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"class",
         {"insert into class_Form values ('20060101', '软件1班', '王明', '软件工程')",
          "insert into class_Form values ('20060102', '软件2班', '李华', '')"},
         "class_Form",
         "class_NO",
         "delete from class_Form where class_NO='20060101'",
         "Command3",
         PickClass},
        {"student",
         {"insert into class_Form values ('20060101', '软件1班', '王明', '')",
          "insert into student_Form values ('2006010101', '张三', '男', '1988-03-05', "
          "'20060101', '13800000001', '2006-09-01', '合肥市长江路1号', '')",
          "insert into student_Form values ('2006010102', '李四', '女', '1988-07-12', "
          "'20060101', '13800000002', '2006-09-02', '南京市中山路8号', '班长')"},
         "student_Form",
         "student_NO",
         "delete from student_Form where student_NO='2006010101'",
         "Command3",
         PickStudent},
        {"score",
         {"insert into class_Form values ('c1', '一班', '', '')",
          "insert into student_Form (student_NO, student_Cla) values ('s1', 'c1')",
          "insert into class_Cour values ('c1', '数学'), ('c1', '英语')",
          "insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '90'), "
          "('k2', '2006-1', 'c1', 's1', '英语', '80')"},
         "score_Form",
         "score_NO",
         "delete from score_Form where score_NO='k1'",
         "Command5",
         PickScore},
    };
    return cases;
}

}  // namespace

class TestModifyGone : public fixture::ScreenTest {
    Q_OBJECT

  private Q_SLOTS:
    void aRowDeletedMeanwhileIsNotWrittenBack_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(Cases().size()); ++i)
            QTest::newRow(Cases()[static_cast<size_t>(i)].name) << i;
    }
    void aRowDeletedMeanwhileIsNotWrittenBack() {
        QFETCH(int, index);
        const Case& c = Cases()[static_cast<size_t>(index)];
        for (const QString& statement : c.seed) db_->Exec(statement);
        const QString rows = "select * from " + c.table + " order by " + c.order;
        std::unique_ptr<QWidget> w = c.pick();
        QCOMPARE(recorder_->entries(), Messages{});
        auto* modify = Find<forms::PushButton>(w.get(), c.modify);
        QVERIFY(modify->isEnabled());

        // Another desk deletes the picked row before the operator clicks.
        db_->Exec(c.deleteSql);
        const QList<QStringList> left = db_->Rows(rows);
        fixture::Click(modify);

        QCOMPARE(recorder_->entries(),
                 Messages{Msg(screens::support::kModifiedRowGone, kWarningTitle)});
        QCOMPARE(db_->Rows(rows), left);
    }
};

QTEST_MAIN(TestModifyGone)
#include "test_modifygone.moc"
