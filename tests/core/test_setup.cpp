/*
 * Checks the dialog that creates the database file together with its first account. The tests
 * share one temporary folder, which init makes the data folder and clears of the database file, so
 * each begins with no database. Fill types into the three boxes, the test then confirms or
 * cancels, and the result is read from the recorded messages, the OK flag and whether the file
 * exists.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/login/frmLogin.h"
#include "core/setup/frmSetup.h"
#include "data/connection.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/combobox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "shared/passwords.h"

using fixture::Msg;

class TestSetup : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<forms::MessageRecorder> messages_;

    // Asks the data layer for the path instead of spelling it out, so the dialog writes the very
    // file that the login opens later from the same data folder.
    QString File() const { return data::DatabaseFileIn(dir_.path()); }

    // Types the name, the password and its confirmation into boxes 0, 1 and 2 by key events, so
    // limits on typing apply as they do for an operator. Each box is emptied first.
    void Fill(core::frmSetup& setup, const QString& name, const QString& password,
              const QString& confirmation) {
        const QString texts[] = {name, password, confirmation};
        for (int i = 0; i < 3; ++i) {
            setup.Text1[i]->setText({});
            QTest::keyClicks(setup.Text1[i]->editor(), texts[i]);
        }
    }

  private Q_SLOTS:
    void initTestCase() { fixture::UseTemporaryEnvironment(); }
    void init() {
        messages_ = std::make_unique<forms::MessageRecorder>();
        data::SetDataFolder(dir_.path());
        // The folder lives as long as the test object, so a database made by one test has to be
        // removed before the next.
        QFile::remove(File());
    }
    void cleanup() {
        fixture::CloseAllWindows();
        messages_.reset();
        // An empty path takes back the folder set in init.
        data::SetDataFolder({});
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // Blanks alone count as empty, for the name as for the password. "pw" and "pW" differ, as
        // case counts, and the focus then goes to the first password box, 1, not to the
        // confirmation.
        QTest::newRow("empty name") << "  "
                                    << "pw"
                                    << "pw"
                                    << "用户名称不能为空!" << 0;
        QTest::newRow("empty password") << "admin"
                                        << " "
                                        << " "
                                        << "登录密码不能为空!" << 1;
        QTest::newRow("passwords differ") << "admin"
                                          << "pw"
                                          << "pW"
                                          << "两次密码输入不同!" << 1;
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(int, focus);
        core::frmSetup setup(File());
        QVERIFY(fixture::ShowActive(&setup));
        Fill(setup, name, password, confirmation);
        QTest::mouseClick(setup.cmdOK, Qt::LeftButton);
        QCOMPARE(messages_->entries(), fixture::Messages{Msg(message, "提示")});
        QCOMPARE(QApplication::focusWidget(), setup.Text1[focus]->editor());
        QVERIFY(setup.isVisible());
        // A refusal must leave no file behind, not even an empty one.
        QVERIFY(!QFile::exists(File()));
    }

    void typingStopsAtTenCharacters() {
        core::frmSetup setup(File());
        QVERIFY(fixture::ShowActive(&setup));
        // Twelve letters are typed and the last two are dropped. The keys matter here: the test
        // says nothing about text set by the program.
        QTest::keyClicks(setup.Text1[0]->editor(), "abcdefghijkl");
        QCOMPARE(setup.Text1[0]->text(), "abcdefghij");
    }

    void createsTheDatabaseAndTheLoginOffersTheName() {
        core::frmSetup setup(File());
        QVERIFY(fixture::ShowActive(&setup));
        Fill(setup, "", "pass", "pass");
        // The name is set directly, not typed, with a blank at each end; the login below must
        // offer it without them.
        setup.Text1[0]->setText(" 教务处 ");
        // Return in the confirmation, the last box, runs the OK action.
        QTest::keyClick(setup.Text1[2]->editor(), Qt::Key_Return);
        // The one line that tells where the records now live.
        QCOMPARE(messages_->entries(), fixture::Messages{Msg("数据库已建立: " + File(), "提示")});
        QVERIFY(setup.OK);
        QVERIFY(!setup.isVisible());
        QVERIFY(QFile::exists(File()));

        // The login is never shown, yet its list is filled: the names are read while the dialog is
        // built, so it must be made after the setup has finished.
        core::frmLogin login;
        QCOMPARE(login.txtUserName->text(), "教务处");
        QTest::keyClicks(login.txtPassword->editor(), "pass");
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        QVERIFY(login.OK);
    }

    // Esc cancels wherever the focus stands, as the cancel button does, whatever was typed.
    void escapeCancels_data() {
        QTest::addColumn<int>("focus");  // 0 to 2 the boxes, 3 OK, 4 cancel
        for (int focus = 0; focus < 5; ++focus) QTest::addRow("focus on %d", focus) << focus;
    }
    void escapeCancels() {
        QFETCH(int, focus);
        core::frmSetup setup(File());
        QVERIFY(fixture::ShowActive(&setup));
        // The boxes hold values that OK would accept, so if no file appears, it is because Esc
        // cancelled and not because the input was refused.
        Fill(setup, "admin", "pw", "pw");
        // The order matches the focus numbers of the data rows.
        QWidget* const controls[] = {setup.Text1[0]->editor(), setup.Text1[1]->editor(),
                                     setup.Text1[2]->editor(), setup.cmdOK, setup.cmdCancel};
        QWidget* target = controls[focus];
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!setup.isVisible());
        QVERIFY(!setup.OK);
        QVERIFY(messages_->entries().isEmpty());
        QVERIFY(!QFile::exists(File()));
    }

    // Every box the dialog shows stands over the dialog, also when another window of the
    // desktop holds the activation (the desktop has not yet activated the dialog, or the
    // operator clicked elsewhere): a box without a parent would go to the screen's corner.
    void messagesStandOverTheDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << ""
                                 << "用户名称不能为空!";
        QTest::newRow("made") << "admin" << QString("数据库已建立: " + File());
    }
    // One row is refused and one succeeds, so both kinds of message are checked for their owner.
    void messagesStandOverTheDialog() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        core::frmSetup setup(File());
        setup.show();
        QWidget elsewhere;
        // Another window takes the activation after the dialog is shown. The keys and the click
        // below are sent to the dialog's widgets directly and so do not need it.
        QVERIFY(fixture::ShowActive(&elsewhere));
        Fill(setup, name, "pw", "pw");
        QTest::mouseClick(setup.cmdOK, Qt::LeftButton);
        QCOMPARE(messages_->entries(), fixture::Messages{Msg(message, "提示")});
        // The owner must be the dialog itself and not the window that is active; value(0) gives an
        // empty entry instead of failing when nothing was recorded.
        QCOMPARE(messages_->owners().value(0).data(), &setup);
    }

    void cancelMakesNothing() {
        core::frmSetup setup(File());
        QVERIFY(fixture::ShowActive(&setup));
        QTest::mouseClick(setup.cmdCancel, Qt::LeftButton);
        QVERIFY(!setup.OK);
        QVERIFY(!QFile::exists(File()));
    }
};

QTEST_MAIN(TestSetup)
#include "test_setup.moc"
