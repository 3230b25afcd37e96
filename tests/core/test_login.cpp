/*
 * Drives the login dialog through its own widgets and checks the notices given at the start about
 * foreign database structure and a readable settings file. Before each test init makes a new
 * temporary database and message recorder and empties the session's user. A typical test changes
 * the tables, the file or the connection, opens the dialog, types or clicks, and then reads the
 * recorded messages, the OK flag and the current user. The database password, the server setting
 * and the current user are shared by the whole process, so what one test leaves there can reach
 * the next.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include "core/login/frmLogin.h"
#include "core/startup.h"
#include "data/connection.h"
#include "data/engine.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/combobox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "shared/passwords.h"
#include "shared/session.h"

using fixture::Find;
using forms::MessageRecorder;
using forms::MsgIcon;

namespace {

const QString kNoSuchUser = "没有这个用户，请重新输入用户名!";
const QString kWrongPassword = "输入密码不正确，请重新输入！";
// The bracketed part names the test for a foreign file: it lacks the table gate_Form. Having a
// user_Form is not enough, as the row "another program's database" shows.
const QString kNotOurs =
    "查询错误: 该文件不是本程序的数据库 (file is not a database of this program (it holds no "
    "table gate_Form))";

// Carries title and icon along with the text, so a comparison covers all three. The notices given
// at the start have no icon and build their entries by hand.
MessageRecorder::Entry Warning(const QString& text) { return {text, "警告", MsgIcon::Warning}; }

}  // namespace

class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TempDatabase> db_;
    // Made anew for each test, so entries() starts empty and at(0) is the first message of the
    // test itself.
    std::unique_ptr<MessageRecorder> messages_;

    // Focus checks need an active window, so a dialog that does not become active stops the whole
    // run. It uses qFatal because QVERIFY returns without a value and cannot stand in a function
    // that returns one.
    std::unique_ptr<core::frmLogin> Open() {
        auto login = std::make_unique<core::frmLogin>();
        if (!fixture::ShowActive(login.get())) qFatal("the login dialog did not become active");
        return login;
    }
    // Empties the box first, so a repeated attempt does not append to what is there. The keys go
    // to the inner editor, the widget that holds the keyboard focus.
    static void TypePassword(core::frmLogin& login, const QString& text) {
        login.txtPassword->setText({});
        QTest::keyClicks(login.txtPassword->editor(), text);
    }

  private Q_SLOTS:
    // The session's user outlives a single test; without the clear, a refused sign-in could still
    // find the name left by an earlier one.
    void init() {
        db_ = std::make_unique<fixture::TempDatabase>();
        messages_ = std::make_unique<MessageRecorder>();
        shared::CurrentUser().clear();
    }
    // Windows close first, while the recorder and the database still exist, so nothing that
    // happens during closing meets a missing one.
    void cleanup() {
        fixture::CloseAllWindows();
        messages_.reset();
        db_.reset();
    }

    void opensWithTheLastNameAndTheFocusInThePassword() {
        // Stored with blanks around it, the name must still be listed trimmed. It comes after the
        // fixture's admin, so it takes index 1 and, being the last, is the one preselected.
        db_->Exec("insert into user_Form values ('  教务 ', ?, '2006-01-01 00:00:00')",
                  {shared::HashPassword("x")});
        auto login = Open();
        QCOMPARE(login->txtUserName->count(), 2);
        QCOMPARE(login->txtUserName->itemText(0), "admin");
        QCOMPARE(login->txtUserName->text(), "教务");
        QCOMPARE(login->txtUserName->listIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), login->txtPassword->editor());
        QCOMPARE(login->txtPassword->text(), QString());
        QVERIFY(messages_->entries().isEmpty());
        // Every character of the password shows as "*".
        QTest::keyClicks(login->txtPassword->editor(), "abc");
        // displayText() is what the box paints; text() would give back the typed letters.
        QCOMPARE(qobject_cast<QLineEdit*>(login->txtPassword->editor())->displayText(), "***");
    }

    // An empty list leaves no selection, index -1, and the attempt is still counted: the dialog is
    // visible before each of the three clicks and closed after the third.
    void withNoAccountsEveryAttemptIsAnUnknownUser() {
        db_->Exec("delete from user_Form");
        auto login = Open();
        QCOMPARE(login->txtUserName->count(), 0);
        QCOMPARE(login->txtUserName->listIndex(), -1);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QCOMPARE(login->isVisible(), true);
            QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        }
        QCOMPARE(
            messages_->entries(),
            (fixture::Messages{Warning(kNoSuchUser), Warning(kNoSuchUser), Warning(kNoSuchUser)}));
        QVERIFY(!login->isVisible());
        QVERIFY(!login->OK);
    }

    // Blanks around the typed password are dropped before the check, so "  secret " passes, while
    // the case of the letters counts. An empty password is refused with the same message as a
    // wrong one.
    void signIn_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exact") << "secret" << true;
        QTest::newRow("spaces around") << "  secret " << true;
        QTest::newRow("wrong case") << "Secret" << false;
        QTest::newRow("empty") << "" << false;
    }
    void signIn() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        auto login = Open();
        TypePassword(*login, typed);
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QCOMPARE(login->OK, ok);
        // One refusal is below the limit of three, so the dialog stays open exactly when the
        // sign-in failed.
        QCOMPARE(login->isVisible(), !ok);
        QCOMPARE(shared::CurrentUser(), ok ? QString("admin") : QString());
        if (!ok) {
            QCOMPARE(messages_->entries(), fixture::Messages{Warning(kWrongPassword)});
            // After a refusal the box is emptied and takes the focus again, ready for the next
            // try.
            QCOMPARE(login->txtPassword->text(), QString());
            QCOMPARE(QApplication::focusWidget(), login->txtPassword->editor());
        }
    }

    // An account whose stored password is still plain text can sign in, and that sign-in replaces
    // the text with an argon2id hash. Two such accounts are added, to show that only the one
    // signing in is changed.
    void plainTextAccountSignsInAndIsStoredHashed() {
        db_->Exec("insert into user_Form values ('old', 'plain1', '2006-01-01 00:00:00')");
        db_->Exec("insert into user_Form values ('last', 'x', '2006-01-01 00:00:00')");
        auto login = Open();
        // The dialog opens on the last name, index 2, so "old" has to be picked. This must come
        // before the typing, because picking a name empties the password.
        login->txtUserName->setListIndex(1);
        TypePassword(*login, " plain1");
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QVERIFY(login->OK);
        QCOMPARE(shared::CurrentUser(), "old");
        const auto rows = db_->Rows("select user_ID, user_PWD from user_Form");
        // Still admin, old and last, in that order: the row is changed in place, neither doubled
        // nor moved to the end.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).at(0), "old");  // kept its place
        QVERIFY(rows.at(1).at(1).startsWith("$argon2id$"));
        // The hash is of the trimmed password: " plain1" was typed, "plain1" is verified.
        QVERIFY(shared::VerifyPassword("plain1", rows.at(1).at(1)));
        QCOMPARE(rows.at(2).at(1), "x");
    }

    void pickingANameClearsThePassword() {
        auto login = Open();
        QTest::keyClicks(login->txtPassword->editor(), "abc");
        // The fixture's only account already stands at index 0, so choosing the same name again
        // clears the password too.
        login->txtUserName->setListIndex(0);
        QCOMPARE(login->txtPassword->text(), QString());
    }

    void cancelEnds() {
        auto login = Open();
        QTest::mouseClick(login->cmdCancel, Qt::LeftButton);
        QVERIFY(!login->isVisible());
        QVERIFY(!login->OK);
        QVERIFY(messages_->entries().isEmpty());
    }

    // Two wrong passwords leave the dialog open and the third closes it with OK still false. Three
    // messages show that the last failure is told as well, before the dialog goes.
    void thirdFailureEnds() {
        auto login = Open();
        for (int attempt = 1; attempt <= 2; ++attempt) {
            TypePassword(*login, "wrong");
            QTest::mouseClick(login->cmdOK, Qt::LeftButton);
            QVERIFY(login->isVisible());
        }
        TypePassword(*login, "wrong");
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QVERIFY(!login->isVisible());
        QVERIFY(!login->OK);
        QCOMPARE(messages_->entries().size(), 3);
    }

    // The limit does not cut off the third attempt itself: it is checked like the others, and a
    // right password still signs in.
    void thirdAttemptCanSucceed() {
        auto login = Open();
        for (int attempt = 1; attempt <= 2; ++attempt) {
            TypePassword(*login, "wrong");
            QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        }
        TypePassword(*login, "secret");
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QVERIFY(login->OK);
        QVERIFY(!login->isVisible());
        QCOMPARE(shared::CurrentUser(), "admin");
    }

    // Return in the name box works as a Tab. The focus is waited for, not read at once, since the
    // move may come only when queued events run.
    void enterInTheUserNameMovesToThePassword() {
        auto login = Open();
        login->txtUserName->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), login->txtUserName);
        QTest::keyClick(login->txtUserName, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), login->txtPassword->editor());
    }

    void enterInThePasswordRunsOkThenTabs() {
        auto login = Open();
        TypePassword(*login, "wrong");
        QTest::keyClick(login->txtPassword->editor(), Qt::Key_Return);
        QCOMPARE(messages_->entries(), fixture::Messages{Warning(kWrongPassword)});
        // One Return makes exactly one attempt.
        QCOMPARE(login->AttemptCount, 1);
        // The action left the focus in the password box; the queued Tab moves it on to OK.
        QTRY_COMPARE(QApplication::focusWidget(), login->cmdOK);
        QVERIFY(login->isVisible());
    }

    void enterInThePasswordSignsIn() {
        auto login = Open();
        TypePassword(*login, "secret");
        QTest::keyClick(login->txtPassword->editor(), Qt::Key_Return);
        QVERIFY(login->OK);
        // The counter goes up on success too, so it counts attempts and not refusals.
        QCOMPARE(login->AttemptCount, 1);
        QVERIFY(messages_->entries().isEmpty());
    }

    // The wrong database password is set before the dialog opens, so already the reading of the
    // names fails. That gives one message and an empty list, and the dialog can still be used.
    void unreadableUserListIsSaidOnce() {
        QVERIFY(data::SetDatabasePassword("wrong"));
        auto login = Open();
        // Put back before any check, because a failing QCOMPARE leaves the test at once and would
        // skip the restoring.
        QVERIFY(data::SetDatabasePassword("KT1975"));
        QCOMPARE(messages_->entries().size(), 1);
        QCOMPARE(messages_->entries().at(0).title, "警告");
        QVERIFY(messages_->entries().at(0).text.startsWith("查询错误: "));
        QCOMPARE(login->txtUserName->count(), 0);
        // The OK action then says that the database cannot be used, not that the user is
        // unknown.
        QVERIFY(data::SetDatabasePassword("wrong"));
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        // Restored right after the click for the same reason; the message has been recorded by
        // then.
        QVERIFY(data::SetDatabasePassword("KT1975"));
        QCOMPARE(messages_->entries().at(1),
                 Warning("查询错误: 数据库密码不正确 (not a valid database password)"));
    }

    // A lookup that fails is no unknown user: the operator is told why at every attempt
    // (each counts as one); once the database answers, the name is found.
    void unreachableDatabaseIsNoUnknownUser_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("wrong database password")
            << "password"
            << "查询错误: 数据库密码不正确 (not a valid database password)";
        QTest::newRow("file gone")
            << "file"
            << "查询错误: 找不到或无法打开数据库文件 (unable to open database file)";
    }
    void unreachableDatabaseIsNoUnknownUser() {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        // Opened while the database still answers, so the name is in the list and the fault
        // strikes only when OK looks the account up.
        auto login = Open();
        const QString away = db_->file() + ".away";
        // One of two faults: the password no longer fits, or the file is moved aside under another
        // name.
        QVERIFY(fault == "password" ? data::SetDatabasePassword("wrong")
                                    : QFile::rename(db_->file(), away));
        // Two clicks and no more: a third failure would close the dialog, and the attempt that
        // succeeds below has to be the third.
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QCOMPARE(messages_->entries(), (fixture::Messages{Warning(told), Warning(told)}));
        // With an unreachable database the focus goes to the user name, unlike after a wrong
        // password, where it returns to the password box.
        QTRY_COMPARE(QApplication::focusWidget(), login->txtUserName);
        QVERIFY(login->isVisible());
        if (fault == "file") {
            QVERIFY(QFile::rename(away, db_->file()));
            return;  // a file put back under a running program is another matter
        }
        QVERIFY(data::SetDatabasePassword("KT1975"));
        TypePassword(*login, fixture::kPassword);
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        // Still two messages: the third attempt succeeded without one.
        QCOMPARE(messages_->entries().size(), 2);
        QVERIFY(login->OK);
    }

    // The start tells once what the file holds that is not the program's; what the program
    // puts back (here a trigger of the history) it puts back without a word.
    void theStartTellsWhatIsNotTheProgramsOnce() {
        // Three changes made past the program: a foreign trigger, a foreign table, and one of the
        // program's own triggers removed. The first two must appear in the notice; the third must
        // not, and shows only in sqlite_master.
        db_->Exec(
            "create trigger lose after insert on student_Form begin delete from "
            "student_Form where rowid=new.rowid; end");
        db_->Exec("create table notes (x)");
        db_->Exec("drop trigger class_Form_history_insert");
        core::TellForeignSchema();
        const MessageRecorder::Entry told{
            "数据库文件中有不是本程序建立的结构，它们可能在保存时改动或删除记录：\n"
            "触发器 lose（数据表 student_Form 上）不是本程序的\n"
            "数据表 notes 不是本程序的\n"
            "请技术人员用 quillon-admin verify 检查。用“数据”菜单恢复一个备份时，"
            "恢复的数据库只按本程序的结构建立，不带这些结构。",
            "警告", MsgIcon::None};
        QCOMPARE(messages_->entries(), fixture::Messages{told});
        // A count of 1 proves that the dropped trigger is back, and back only once.
        QCOMPARE(db_->Value("select count(*) from sqlite_master where name = "
                            "'class_Form_history_insert'"),
                 "1");
    }

    // A settings file written by hand (mode 0644) that holds the server's password is told once
    // at the start, with the command that mends it; an owner-only one, or a desk on the file,
    // is not.
    void aSettingsFileOthersMayReadIsTold_data() {
        // The modes are octal. 0640 shows that read access for the group alone is enough for the
        // notice; the last row shows that 0644 is no matter while no server is set.
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("told");
        QTest::newRow("a server desk, 0644") << true << 0644 << true;
        QTest::newRow("a server desk, 0640") << true << 0640 << true;
        QTest::newRow("a server desk, 0600") << true << 0600 << false;
        QTest::newRow("a desk on the file, 0644") << false << 0644 << false;
    }
    void aSettingsFileOthersMayReadIsTold() {
        QFETCH(bool, onServer);
        QFETCH(int, mode);
        QFETCH(bool, told);
        // Saving a password makes sure that the settings file exists, also for the row without a
        // server.
        QVERIFY(data::SetDatabasePassword("Desk pw 1"));
        if (onServer)
            QVERIFY(data::SetDatabaseServer("host=office-server dbname=quillon user=quillon"));
        const QString file = QSettings().fileName();
        QVERIFY(QFile::exists(file));
        // The mode is set after the last write to the settings, right before the check, so that
        // TellExposedSettings meets the mode of this row.
        QCOMPARE(chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(mode)), 0);
        core::TellExposedSettings();
        // The server is removed before the comparison, so a failing row does not leave it set for
        // the tests that follow.
        QVERIFY(data::SetDatabaseServer({}));
        const MessageRecorder::Entry warning{
            QString("设置文件 %1 里有登录数据库服务器的密码，但这台电脑上的其他用户也能读取这个"
                    "文件。请在终端里运行下面的命令，让只有你能读取它：\nchmod 600 %1")
                .arg(file),
            "警告", MsgIcon::None};
        QCOMPARE(messages_->entries(), told ? fixture::Messages{warning} : fixture::Messages{});
    }

    // A file that opens as a database but is none of this program's: an empty file (a disk
    // that filled while it was copied, a `touch`), another program's database.
    void aFileOfNoneOfOurDatabasesIsSaidToBeSo_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("zero bytes") << "empty";
        QTest::newRow("another program's database") << "other";
    }
    void aFileOfNoneOfOurDatabasesIsSaidToBeSo() {
        QFETCH(QString, kind);
        // The two side files of SQLite go as well: a write-ahead log left from the fixture's
        // database must not lie beside the new file of the same name.
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(db_->file() + suffix);
        if (kind == "other") {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(db_->file()).constData(), &raw), SQLITE_OK);
            // The foreign table has the name and the columns of the account table, so a query for
            // the names could run on it. The refusal must therefore come from the check of the
            // file, not from a failing query.
            QCOMPARE(sqlite3_exec(raw, "create table user_Form (user_ID, user_PWD, user_Date)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
        } else {
            QFile empty(db_->file());
            // Opening for writing is enough to create a file of zero bytes.
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        QFile file(db_->file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are kept from before the dialog opens, to be compared with those after it.
        const QByteArray before = file.readAll();
        file.close();

        auto login = Open();
        QCOMPARE(messages_->entries(), fixture::Messages{Warning(kNotOurs)});
        QCOMPARE(login->txtUserName->count(), 0);
        // Nothing of the program's was written into it.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
