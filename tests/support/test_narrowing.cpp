// A teacher sees and writes only the classes given to the account, whatever reads: the
// statements themselves, connections and prepared statements kept from another operator, and
// the real windows; on the file and on a server. An administrator afterwards sees everything.

#include <QLineEdit>
#include <QTest>

#include "data/runquery.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/optionbutton.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/entry/frmentry.h"
#include "screens/lookup/frmsumi.h"
#include "screens/scores/frmscoi.h"
#include "screens/stats/frmstats.h"
#include "screens/students/frmstsi.h"
#include "shared/access.h"
#include "shared/session.h"
#include "support/screen.h"

namespace {

const QString kTeacher = "teacher1";
const QString kRefusedStatus = "查询错误: 当前操作员没有此权限";
const QString kRefused = "当前操作员没有此权限";
const QString kWarningTitle = "警告";

// The toolkit's writes, as a window makes them.
class Writer : public screens::support::Screen {
  public:
    using Screen::AppendRow;
    using Screen::ReplaceRows;
};

// The operator's pick of an item by its text; false when the list does not offer it.
bool Pick(forms::ComboBox* list, const QString& item) {
    const int index = list->findText(item);
    if (index < 0) return false;
    list->setListIndex(index);
    return true;
}

QStringList Column(const forms::FlexGrid& grid, int col) {
    QStringList texts;
    for (const QStringList& row : fixture::GridRows(grid)) texts << row.at(col);
    return texts;
}

// The rows of a statement as the program reads it, each row's texts joined by "|".
QStringList ProgramRows(const QString& sql, const QStringList& values = {}) {
    QString status;
    std::unique_ptr<data::RowSet> rows = data::RunQuery(sql, values, status);
    if (!rows) qFatal("%s: %s", qPrintable(sql), qPrintable(status));
    QStringList read;
    for (; !rows->AtEnd(); rows->MoveNext()) {
        QStringList row;
        for (int c = 0; c < rows->FieldCount(); ++c) row << rows->Fields(c).Text();
        read << row.join(u'|');
    }
    rows->Close();
    return read;
}

}  // namespace

class TestNarrowing : public fixture::ScreenTest {
    Q_OBJECT

    // Two classes, each with a student, a course, a score and a reward; the teacher is given
    // the first only, written as the roles window writes it (blanks, a class given twice).
    void SetUp() override {
        administrator_ = shared::CurrentUser();
        for (const char* sql :
             {"insert into class_Form values ('c1', '一班', '', '')",
              "insert into class_Form values ('c2', '二班', '', '')",
              "insert into student_Form (student_NO, student_Name, student_Cla) values ('s1', "
              "'张三', 'c1')",
              "insert into student_Form (student_NO, student_Name, student_Cla) values ('s2', "
              "'李四', 'c2')",
              "insert into course_Form values ('数学', '')",
              "insert into class_Cour values ('c1', '数学')",
              "insert into class_Cour values ('c2', '数学')",
              "insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '90')",
              "insert into score_Form values ('k2', '2006-1', 'c2', 's2', '数学', '80')",
              "insert into prize_Form values ('三好', '')",
              "insert into prize_Stud values ('p1', 's1', '2006-09-01', '三好')",
              "insert into prize_Stud values ('p2', 's2', '2006-09-01', '三好')"})
            db_->Exec(sql);
        db_->Exec("insert into user_Form values (?, 'x', '2006-09-01 00:00:00')", {kTeacher});
        db_->Exec("insert into role_Form values (?, '教师', ' c1 , C1,')", {kTeacher});
    }
    void TearDown() override { shared::CurrentUser() = administrator_; }

    QString administrator_;

  private Q_SLOTS:
    void aTeacherReadsOnlyTheClassesGiven_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("teacher");
        QTest::addColumn<QStringList>("administrator");
        QTest::newRow("classes") << "select class_NO from class_Form order by class_NO"
                                 << QStringList{"c1"} << QStringList{"c1", "c2"};
        QTest::newRow("students") << "select student_NO from student_Form order by student_NO"
                                  << QStringList{"s1"} << QStringList{"s1", "s2"};
        QTest::newRow("scores") << "select score_NO from score_Form order by score_NO"
                                << QStringList{"k1"} << QStringList{"k1", "k2"};
        QTest::newRow("a class's courses") << "select class_NO from class_Cour order by class_NO"
                                           << QStringList{"c1"} << QStringList{"c1", "c2"};
        QTest::newRow("rewards") << "select prize_No from prize_Stud order by prize_No"
                                 << QStringList{"p1"} << QStringList{"p1", "p2"};
        QTest::newRow("a count") << "select count(*) from score_Form" << QStringList{"1"}
                                 << QStringList{"2"};
        QTest::newRow("a join")
            << "select s.student_Name, c.score_Val from student_Form s join score_Form c on "
               "c.score_Stu = s.student_NO order by s.student_NO"
            << QStringList{"张三|90"} << QStringList{"张三|90", "李四|80"};
        QTest::newRow("another class asked by name")
            << "select student_NO from student_Form where student_Cla = 'c2'" << QStringList{}
            << QStringList{"s2"};
        QTest::newRow("the find's keys")
            << "select distinct find_Stu from find_Form order by find_Stu" << QStringList{"s1"}
            << QStringList{"s1", "s2"};
        QTest::newRow("the catalogues stay whole")
            << "select course_Name from course_Form" << QStringList{"数学"} << QStringList{"数学"};
    }
    // Each operator in turn on the same kept connections, each statement three times, so that
    // the engines have prepared it (the file's kept statements, the server's prepared ones at a
    // statement's second run) before the operator changes.
    void aTeacherReadsOnlyTheClassesGiven() {
        QFETCH(QString, sql);
        QFETCH(QStringList, teacher);
        QFETCH(QStringList, administrator);
        const std::pair<QString, QStringList> turns[] = {{administrator_, administrator},
                                                         {kTeacher, teacher},
                                                         {administrator_, administrator},
                                                         {kTeacher, teacher}};
        for (const auto& [user, expected] : turns) {
            shared::CurrentUser() = user;
            for (int run = 0; run < 3; ++run) QCOMPARE(ProgramRows(sql), expected);
        }
    }

    void aTeacherWritesOnlyTheClassesGiven_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("scores");  // every score afterwards, read past the program
        QTest::addColumn<int>("changes");         // the history's entries (of adds and deletes)
        const QString own = "k1|2006-1|c1|s1|数学|90";
        const QString other = "k2|2006-1|c2|s2|数学|80";
        QTest::newRow("a score of another class")
            << "insert into score_Form values (?, ?, ?, ?, ?, ?)"
            << QStringList{"k3", "2006-1", "c2", "s2", "英语", "50"} << true
            << QStringList{own, other} << 0;
        QTest::newRow("a score without a class")
            << "insert into score_Form (score_NO, score_Stu) values (?, ?)"
            << QStringList{"k3", "s1"} << true << QStringList{own, other} << 0;
        QTest::newRow("an own score moved to another class")
            << "update score_Form set score_Cla = ? where score_NO = ?" << QStringList{"c2", "k1"}
            << true << QStringList{own, other} << 0;
        QTest::newRow("another class's score changed")
            << "update score_Form set score_Val = ? where score_NO = ?" << QStringList{"10", "k2"}
            << false << QStringList{own, other} << 0;
        QTest::newRow("another class's score deleted")
            << "delete from score_Form where score_NO = ?" << QStringList{"k2"} << false
            << QStringList{own, other} << 0;
        QTest::newRow("a score of the own class")
            << "insert into score_Form values (?, ?, ?, ?, ?, ?)"
            << QStringList{"k3", "2006-1", "C1", "s1", "英语", "50"} << false
            << QStringList{own, other, "k3|2006-1|C1|s1|英语|50"} << 1;
        QTest::newRow("an own score changed")
            << "update score_Form set score_Val = ? where score_NO = ?" << QStringList{"70", "k1"}
            << false << QStringList{"k1|2006-1|c1|s1|数学|70", other} << 0;
        QTest::newRow("an own score deleted")
            << "delete from score_Form where score_NO = ?" << QStringList{"k1"} << false
            << QStringList{other} << 1;
    }
    void aTeacherWritesOnlyTheClassesGiven() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        QFETCH(bool, refused);
        QFETCH(QStringList, scores);
        QFETCH(int, changes);
        const QString counted =
            "select count(*) from history_Form where history_Table = "
            "'score_Form'";
        const QString changesBefore = db_->Value(counted);
        shared::CurrentUser() = kTeacher;
        QString status;
        data::RunQuery(sql, values, status);
        QCOMPARE(status.startsWith(kRefusedStatus), refused);
        if (!refused) QVERIFY2(!data::IsFailure(status), qPrintable(status));
        QStringList stored;
        for (const QStringList& row : db_->Rows("select * from score_Form order by score_NO"))
            stored << row.join(u'|');
        QCOMPARE(stored, scores);
        // The history names the teacher for every change kept, and holds nothing of the rest.
        QCOMPARE(db_->Value(counted).toInt() - changesBefore.toInt(), changes);
        if (changes > 0)
            QCOMPARE(db_->Value("select history_User from history_Form where history_Table = "
                                "'score_Form' order by history_No desc limit 1"),
                     kTeacher);
    }
    // The register, the scores, the personal record and the statistics as a teacher opens
    // them; then an administrator, on the same connections, sees everything again.
    void theWindowsShowATeacherOnlyTheClassesGiven() {
        shared::CurrentUser() = kTeacher;
        {
            auto scores = OpenWindow<screens::frmscoi>();
            QTest::mouseClick(scores->Option1[1], Qt::LeftButton);
            QTest::mouseClick(scores->Command3, Qt::LeftButton);
            QCOMPARE(Column(*scores->MSFlexGrid1, 0), QStringList{"k1"});
            QCOMPARE(fixture::ListItems(*scores->Combo2[0]), QStringList{"c1"});
            QTest::mouseClick(scores->Option1[0], Qt::LeftButton);
            QCOMPARE(fixture::ListItems(*scores->Combo1[0]), QStringList{"c1"});

            auto students = OpenWindow<screens::frmstsi>();
            fixture::Click(students->Command2);
            QCOMPARE(Column(*students->MSFlexGrid1, 0), QStringList{"s1"});

            auto record = OpenWindow<screens::frmsumi>();
            record->Text1[0]->setText("s2");
            QCOMPARE(record->Text1[1]->text(), QString());
            QVERIFY(!record->MSFlexGrid1->isVisible());
            QVERIFY(!record->MSFlexGrid2->isVisible());
            record->Text1[0]->setText("s1");
            QCOMPARE(record->Text1[1]->text(), "张三");
            QCOMPARE(Column(*record->MSFlexGrid1, 0), QStringList{"p1"});

            auto stats = OpenWindow<screens::frmstats>();
            QTest::mouseClick(stats->cmdQuery, Qt::LeftButton);
            QCOMPARE(fixture::ListItems(*stats->cboClass), (QStringList{"全部", "c1 一班"}));
            QCOMPARE(Column(*stats->grdStats, 1), (QStringList{"c1", "全部"}));
        }
        QCOMPARE(recorder_->entries(), fixture::Messages{});

        shared::CurrentUser() = administrator_;
        auto scores = OpenWindow<screens::frmscoi>();
        QTest::mouseClick(scores->Option1[1], Qt::LeftButton);
        QTest::mouseClick(scores->Command3, Qt::LeftButton);
        QCOMPARE(Column(*scores->MSFlexGrid1, 0), (QStringList{"k1", "k2"}));
        auto students = OpenWindow<screens::frmstsi>();
        fixture::Click(students->Command2);
        QCOMPARE(Column(*students->MSFlexGrid1, 0), (QStringList{"s1", "s2"}));
    }

    // A scores window filled for the administrator offers every class; the teacher who signs
    // in afterwards is refused another class's score, told so, and nothing is written.
    void aWindowFilledBeforeTheTeacherWritesNothingOfAnotherClass() {
        auto scores = OpenWindow<screens::frmscoi>();
        QTest::mouseClick(scores->Option1[0], Qt::LeftButton);
        QVERIFY(Pick(scores->Combo1[0], "c2"));
        QVERIFY(Pick(scores->Combo1[1], "s2"));
        QVERIFY(Pick(scores->Combo1[2], "数学"));
        fixture::TypeOver(scores->Text1[1], "2006-2");
        fixture::TypeOver(scores->Text1[2], "60");
        const QList<QStringList> before = db_->Rows("select * from score_Form order by score_NO");
        shared::CurrentUser() = kTeacher;
        QTest::mouseClick(scores->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), fixture::Messages{fixture::Msg(kRefused, kWarningTitle)});
        QCOMPARE(db_->Rows("select * from score_Form order by score_NO"), before);
    }

    // The toolkit's own writes: a row of another class is refused before any statement, a
    // replace that would move an own score there keeps nothing of its delete either.
    void theToolkitRefusesAnotherClassesRow_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("append") << false;
        QTest::newRow("replace") << true;
    }
    void theToolkitRefusesAnotherClassesRow() {
        QFETCH(bool, replace);
        const QList<QStringList> before = db_->Rows("select * from score_Form order by score_NO");
        shared::CurrentUser() = kTeacher;
        const QVariantList row = {"k1", "2006-1", "c2", "s2", "数学", "60"};
        Writer writer;
        QVERIFY(!(replace ? writer.ReplaceRows("delete from score_Form where score_NO = ?", {"k1"},
                                               "score_Form", row)
                          : writer.AppendRow("score_Form", row)));
        QCOMPARE(recorder_->entries(), fixture::Messages{fixture::Msg(kRefused, kWarningTitle)});
        QCOMPARE(db_->Rows("select * from score_Form order by score_NO"), before);
    }
    // Another desk gives the teacher another class: what the teacher's statements see follows
    // as soon as the program reads the role again (at a write's check, at the next sign-in).
    void theClassesFollowTheRoleWhenItIsReadAgain() {
        shared::CurrentUser() = kTeacher;
        const QString sql = "select class_NO from class_Form order by class_NO";
        QCOMPARE(ProgramRows(sql), QStringList{"c1"});
        db_->Exec("update role_Form set role_Classes = 'c2' where role_User = ?", {kTeacher});
        QString why;
        QVERIFY(shared::MayWrite("score_Form", why));
        QCOMPARE(ProgramRows(sql), QStringList{"c2"});
        db_->Exec("update role_Form set role_Name = '教务' where role_User = ?", {kTeacher});
        QVERIFY(shared::MayWrite("score_Form", why));
        QCOMPARE(ProgramRows(sql), (QStringList{"c1", "c2"}));
    }
    // A whole table's count comes from the tally that triggers keep, for an operator who sees
    // all of it; a teacher's count is of the rows the teacher sees, past the rows read at once.
    void aTeachersCountIsOfTheRowsSeen() {
        for (const char* classNo : {"c1", "c2"})
            db_->Exec(QString("with recursive n(i) as (select 1 union all select i + 1 from n "
                              "where i < 300) insert into score_Form select '%1-' || i, "
                              "'2006-2', '%1', 's1', '数学', '1' from n")
                          .arg(classNo));
        const std::pair<QString, qint64> turns[] = {
            {administrator_, 602}, {kTeacher, 301}, {administrator_, 602}};
        for (const auto& [user, count] : turns) {
            shared::CurrentUser() = user;
            QString status;
            std::unique_ptr<data::RowSet> rows =
                data::RunQuery("select * from score_Form", {}, status);
            QVERIFY2(rows, qPrintable(status));
            QCOMPARE(rows->RecordCount(), count);
            QCOMPARE(status, QString("查询到%1 条记录 ").arg(count));
            rows->Close();
        }
    }
    // Whole-class entry as a teacher: only the teacher's classes to choose, and a column typed
    // there saved through the views, another class's score untouched.
    void aTeacherEntersTheOwnClassesMarks() {
        shared::CurrentUser() = kTeacher;
        auto w = OpenWindow<screens::frmentry>();
        QCOMPARE(fixture::ListItems(*w->cboClass), QStringList{"c1 一班"});
        QTest::keyClicks(w->cboPeriod->lineEdit(), "2006-1");
        QVERIFY(Pick(w->cboClass, "c1 一班"));
        QVERIFY(Pick(w->cboCourse, "数学"));
        QTest::mouseClick(w->cmdLoad, Qt::LeftButton);
        QCOMPARE(Column(*w->grdScores, screens::frmentry::NumberCol), QStringList{"s1"});
        QTest::keyClicks(w->grdScores, "95");
        QTest::keyClick(w->grdScores, Qt::Key_Return);
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{
                     fixture::Msg("成绩保存成功: 添加 0 条, 修改 1 条, 删除 0 条!", "提示")});
        QStringList stored;
        for (const QStringList& row : db_->Rows("select * from score_Form order by score_NO"))
            stored << row.join(u'|');
        QCOMPARE(stored, (QStringList{"k1|2006-1|c1|s1|数学|95", "k2|2006-1|c2|s2|数学|80"}));
    }
};

QTEST_MAIN(TestNarrowing)
#include "test_narrowing.moc"
