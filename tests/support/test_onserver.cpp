// A real window on either engine: the classes screen adds, refuses a number taken in another
// letter case, and, on a server that stops in the middle of the add, warns and keeps nothing;
// once the server is back the same click adds the class.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/startup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/runquery.h"
#include "fixture/enginedb.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"

using fixture::Messages;
using fixture::Msg;
using screens::frmclai;

namespace {

void TypeClass(frmclai& w, const QString& number, const QString& name) {
    fixture::TypeOver(w.Text1[0], number);
    w.Text1[1]->setText(name);
    w.Text1[2]->setText("王明");
    fixture::TypeOver(w.Text1[3], "note");
}

int TestServerScript(const QStringList& args) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QUILLON_TEST_SERVER_SCRIPT, args);
    script.waitForFinished(120000);
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

}  // namespace

class TestOnServer : public fixture::ScreenTest {
    Q_OBJECT

  private Q_SLOTS:
    void addsAndRefusesAsOnTheFile() {
        fixture::EngineDatabase db;
        auto w = OpenWindow<frmclai>();
        TypeClass(*w, "C01", "一班");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("班级信息添加成功!", "提示")});
        recorder_->clear();
        TypeClass(*w, "c01", "二班");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("此班级编号已存在!", "警告")});
        QCOMPARE(db.Rows("select class_NO, class_Name from class_Form"),
                 (QList<QStringList>{{"C01", "一班"}}));
    }

    // A desktop pointed at a server has no database file of its own: the program starts at
    // the login dialog, not at the first-run dialog that would make a file.
    void aDesktopOnAServerStartsAtTheLogin() {
        if (!fixture::OnServer()) QSKIP("on the file the first run makes the file");
        fixture::EngineDatabase db;
        QTemporaryDir noFile;
        data::SetDataFolder(noFile.path());
        // Unanswered, the login is left as the operator closing it would leave it.
        QCOMPARE(core::RunApplication(data::ConfiguredDatabase(), {}), 0);
        QCOMPARE(answers_->dialogs(), QStringList{QStringLiteral("frmLogin")});
        QVERIFY(!QFile::exists(data::DatabaseFileIn(noFile.path())));
    }

    void serverStoppedMidAdd() {
        if (!fixture::OnServer()) QSKIP("the file has no server to stop");
        QTemporaryDir state;
        QCOMPARE(TestServerScript({"start", state.path()}), 0);
        QFile conninfo(state.path() + "/conninfo");
        QVERIFY(conninfo.open(QIODevice::ReadOnly));
        {
            fixture::EngineDatabase db(QString::fromUtf8(conninfo.readAll()).trimmed());
            auto w = OpenWindow<frmclai>();
            TypeClass(*w, "C01", "一班");
            QCOMPARE(TestServerScript({"halt", state.path()}), 0);
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            const Messages shown = recorder_->entries();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().title, "警告");
            QVERIFY2(shown.first().text.startsWith("查询错误: 无法连接数据库服务器"),
                     qPrintable(shown.first().text));
            recorder_->clear();
            QCOMPARE(TestServerScript({"resume", state.path()}), 0);
            QCOMPARE(db.Value("select count(*) from class_Form"), "0");
            TypeClass(*w, "C01", "一班");
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            QCOMPARE(recorder_->entries(), Messages{Msg("班级信息添加成功!", "提示")});
            QCOMPARE(db.Value("select count(*) from class_Form"), "1");
            w.reset();
        }
        QCOMPARE(TestServerScript({"stop", state.path()}), 0);
    }
};

QTEST_MAIN(TestOnServer)
#include "test_onserver.moc"
