// Two desks modify the same record: both load it, the first saves a change, then the second
// saves one of its own from its earlier load. The second is refused and writes nothing, so the
// first desk's change stands; its window then shows the record as it now stands, and saving
// again from there goes through. The first desk is another copy of the test program, driving
// its own window on the same database (file or server), between the second desk's load and
// its save.

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <functional>

#include "data/connection.h"
#include "data/engine.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/listbox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"
#include "screens/scores/frmscoi.h"
#include "screens/students/frmstsi.h"
#include "screens/users/frmcusi.h"
#include "shared/passwords.h"
#include "shared/session.h"
#include "support/screen.h"

using fixture::Find;
using fixture::Messages;
using fixture::Msg;

namespace {

const char* const kDeskFlag = "--first-desk";
const QString kHintTitle = "提示";
const QString kWarningTitle = "警告";

forms::TextBox* Box(QWidget* w, const QString& name) { return Find<forms::TextBox>(w, name); }
void ClickNamed(QWidget* w, const QString& name) { fixture::Click(Find<QWidget>(w, name)); }
QString BoxText(QWidget* w, const QString& name) { return Box(w, name)->text(); }

// One screen's record on two desks.
struct Case {
    const char* name;
    QStringList seed;  // statements run before either window opens
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<void(QWidget*)> load;     // what both desks do first
    std::function<void(QWidget*)> deskOne;  // the first desk's change, saved
    std::function<void(QWidget*)> deskTwo;  // the second desk's change, saved afterwards
    QString saved;                          // the message of a saved change
    QString refused;                        // the second desk's message
    std::function<QList<QStringList>(const fixture::TempDatabase&)> record;
    QList<QStringList> afterFirst;               // the record as the first desk left it
    QList<QStringList> afterBoth;                // once the second desk saved again
    std::function<QStringList(QWidget*)> shown;  // what the second desk's window shows of it
    QStringList shownAfterRefusal;               // the record as the first desk left it
};

std::unique_ptr<QWidget> Opened(std::unique_ptr<QWidget> w) {
    if (!fixture::ShowActive(w.get())) qFatal("the window did not become active");
    return w;
}

void TypeNumber(QWidget* w, const QString& number) {
    forms::TextBox* box = Box(w, "Text1(0)");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box->editor(), number);
}

// The record read with plain SQL.
std::function<QList<QStringList>(const fixture::TempDatabase&)> Sql(const char* sql) {
    return [sql](const fixture::TempDatabase& db) { return db.Rows(QString::fromUtf8(sql)); };
}

// For each row of the account, which of the passwords the test uses it takes.
std::function<QList<QStringList>(const fixture::TempDatabase&)> PasswordsOf(const char* name) {
    return [name](const fixture::TempDatabase& db) {
        QList<QStringList> rows;
        for (const QStringList& row :
             db.Rows("select user_PWD from user_Form where user_ID=?", {QString::fromUtf8(name)})) {
            QStringList taken;
            for (const char* password : {"old1", "new1", "new2"})
                if (shared::VerifyPassword(QString::fromLatin1(password), row.value(0)))
                    taken << QString::fromLatin1(password);
            rows << taken;
        }
        return rows;
    };
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"student: phone, then address",
         {"insert into class_Form values ('20030001', '软件1班', '王明', '')",
          "insert into student_Form values ('2003000001', '张三', '男', '1985-03-05', "
          "'20030001', '13800000001', '2003-09-01', '合肥市长江路1号', '')"},
         [] { return Opened(std::make_unique<screens::frmstsi>()); },
         [](QWidget* w) {
             ClickNamed(w, "Label1(2)");
             TypeNumber(w, "2003000001");
         },
         [](QWidget* w) {
             fixture::TypeOver(Box(w, "Text1(5)"), "13900000009");
             ClickNamed(w, "Command3");
         },
         [](QWidget* w) {
             Box(w, "Text1(7)")->setText("南京市中山路8号");
             ClickNamed(w, "Command3");
         },
         "学籍信息修改成功!",
         screens::support::kModifiedRowChanged,
         Sql("select student_Tel, student_Adr from student_Form"),
         {{"13900000009", "合肥市长江路1号"}},
         {{"13900000009", "南京市中山路8号"}},
         [](QWidget* w) {
             return QStringList{BoxText(w, "Text1(5)"), BoxText(w, "Text1(7)")};
         },
         {"13900000009", "合肥市长江路1号"}},
        {"class: teacher, then name from the grid",
         {"insert into class_Form values ('20040002', '软件2班', '王明', '')"},
         [] { return Opened(std::make_unique<screens::frmclai>()); },
         [](QWidget* w) {
             ClickNamed(w, "Label2(1)");
             fixture::ClickCell(*Find<forms::FlexGrid>(w, "MSFlexGrid1"), 1, 1);
         },
         [](QWidget* w) {
             Box(w, "Text1(6)")->setText("李华");
             ClickNamed(w, "Command3");
         },
         [](QWidget* w) {
             Box(w, "Text1(5)")->setText("软件3班");
             ClickNamed(w, "Command3");
         },
         "班级信息修改成功!",
         screens::support::kModifiedRowChanged,
         Sql("select class_Name, class_Tea from class_Form"),
         {{"软件2班", "李华"}},
         {{"软件3班", "李华"}},
         [](QWidget* w) {
             const auto* grid = Find<forms::FlexGrid>(w, "MSFlexGrid1");
             return QStringList{BoxText(w, "Text1(5)"), BoxText(w, "Text1(6)"),
                                grid->textMatrix(1, 1), grid->textMatrix(1, 2)};
         },
         {"软件2班", "李华", "软件2班", "李华"}},
        {"score: value, then period",
         {"insert into class_Form values ('c1', '一班', '', '')",
          "insert into student_Form (student_NO, student_Cla) values ('s1', 'c1')",
          "insert into class_Cour values ('c1', '数学')",
          "insert into score_Form values ('k1', '2006-1', 'c1', 's1', '数学', '90')"},
         [] { return Opened(std::make_unique<screens::frmscoi>()); },
         [](QWidget* w) {
             ClickNamed(w, "Option1(1)");
             ClickNamed(w, "Command3");  // the query: every score into the grid
             ClickNamed(w, "Option1(2)");
             fixture::ClickCell(*Find<forms::FlexGrid>(w, "MSFlexGrid1"), 1, 1);
         },
         [](QWidget* w) {
             fixture::TypeOver(Box(w, "Text3(2)"), "95");
             ClickNamed(w, "Command5");
         },
         [](QWidget* w) {
             fixture::TypeOver(Box(w, "Text3(1)"), "2006-2");
             ClickNamed(w, "Command5");
         },
         "考试信息修改成功!",
         screens::support::kModifiedRowChanged,
         Sql("select score_NO, score_Per, score_Val from score_Form"),
         {{"k1", "2006-1", "95"}},
         {{"k1", "2006-2", "95"}},
         [](QWidget* w) {
             const auto* grid = Find<forms::FlexGrid>(w, "MSFlexGrid1");
             return QStringList{BoxText(w, "Text3(1)"), BoxText(w, "Text3(2)"),
                                grid->textMatrix(1, 1), grid->textMatrix(1, 5)};
         },
         {"2006-1", "95", "2006-1", "95"}},
        // The second desk's operator has been told the new password; the change is still
        // refused once, since the account is no longer the one picked.
        {"password: changed on both desks",
         {"insert into user_Form values ('clerk', 'old1', '2024-01-01 08:00:00')"},
         [] { return Opened(std::make_unique<screens::frmcusi>()); },
         [](QWidget* w) {
             ClickNamed(w, "Label2(1)");
             auto* list = Find<forms::ListBox>(w, "List1");
             list->setListIndex(static_cast<int>(fixture::ListItems(*list).indexOf("clerk")));
         },
         [](QWidget* w) {
             fixture::TypeOver(Box(w, "Text1(4)"), "old1");
             fixture::TypeOver(Box(w, "Text1(5)"), "new1");
             fixture::TypeOver(Box(w, "Text1(6)"), "new1");
             ClickNamed(w, "Command3");
         },
         [](QWidget* w) {
             fixture::TypeOver(Box(w, "Text1(4)"), "new1");
             fixture::TypeOver(Box(w, "Text1(5)"), "new2");
             fixture::TypeOver(Box(w, "Text1(6)"), "new2");
             ClickNamed(w, "Command3");
         },
         "用户信息修改成功!",
         "此用户的密码已被其他用户修改，本次修改未保存!",
         PasswordsOf("clerk"),
         {{"new1"}},
         {{"new2"}},
         [](QWidget* w) { return QStringList{BoxText(w, "Text1(3)")}; },
         {"clerk"}},
    };
    return cases;
}

// The first desk: its own copy of the program on the database of `folder` or `server`,
// loading the record, changing it and saving. Prints every message it was shown, one a line.
int RunFirstDesk(int index, const QString& folder, const QString& server) {
    fixture::UseTemporaryEnvironment();
    if (server.isEmpty()) {
        data::SetDataFolder(folder);
    } else if (!data::SetDatabaseServer(server)) {
        return 2;
    }
    shared::CurrentUser() = QString::fromLatin1(fixture::kUser);
    forms::MessageRecorder recorder;
    const Case& c = Cases().at(static_cast<size_t>(index));
    {
        std::unique_ptr<QWidget> w = c.open();
        c.load(w.get());
        c.deskOne(w.get());
    }
    for (const auto& entry : recorder.entries())
        std::fputs((entry.text + u'\t' + entry.title + u'\n').toUtf8().constData(), stdout);
    return 0;
}

}  // namespace

class TestLostUpdate : public fixture::ScreenTest {
    Q_OBJECT

    // Runs the first desk's change of case `index` in a copy of its own, to its end.
    Messages FirstDesk(int index) {
        QProcess desk;
        desk.start(
            QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kDeskFlag), QString::number(index), db_->folder(), db_->server()});
        if (!desk.waitForFinished(120000) || desk.exitStatus() != QProcess::NormalExit ||
            desk.exitCode() != 0)
            qWarning("the first desk: %s", desk.readAllStandardError().constData());
        Messages shown;
        for (const QString& line :
             QString::fromUtf8(desk.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u'\t');
            shown << Msg(parts.value(0), parts.value(1));
        }
        return shown;
    }

  private Q_SLOTS:
    void aChangeSavedMeanwhileIsNotOverwritten_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(Cases().size()); ++i)
            QTest::newRow(Cases()[static_cast<size_t>(i)].name) << i;
    }
    void aChangeSavedMeanwhileIsNotOverwritten() {
        QFETCH(int, index);
        const Case& c = Cases()[static_cast<size_t>(index)];
        for (const QString& statement : c.seed) db_->Exec(statement);
        std::unique_ptr<QWidget> w = c.open();
        c.load(w.get());

        QCOMPARE(FirstDesk(index), Messages{Msg(c.saved, kHintTitle)});
        QCOMPARE(c.record(*db_), c.afterFirst);

        // The second desk saves from its earlier load: nothing is written, and it is told.
        c.deskTwo(w.get());
        QCOMPARE(recorder_->entries(), Messages{Msg(c.refused, kWarningTitle)});
        QCOMPARE(c.record(*db_), c.afterFirst);
        QCOMPARE(c.shown(w.get()), c.shownAfterRefusal);

        // From the record as it now stands, the second desk's change goes through.
        recorder_->clear();
        c.deskTwo(w.get());
        QCOMPARE(recorder_->entries(), Messages{Msg(c.saved, kHintTitle)});
        QCOMPARE(c.record(*db_), c.afterBoth);
    }
};

int main(int argc, char* argv[]) {
    if (argc == 5 && qstrcmp(argv[1], kDeskFlag) == 0) {
        QApplication app(argc, argv);
        return RunFirstDesk(QString::fromLatin1(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    TestLostUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lostupdate.moc"
