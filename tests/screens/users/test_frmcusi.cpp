/*
 * Drives the accounts window with mouse clicks and key presses, then checks the messages, the
 * focus, the boxes and the rows left in user_Form. The nine boxes are addressed by index: 0 to 2
 * belong to adding an account, 3 to 6 to changing a password, 7 and 8 to deleting. A typical test
 * seeds accounts, opens the window, chooses a tab and a name, types, and clicks the panel's
 * command, in that order because a tab click empties the boxes. Refusal tests also take a snapshot
 * of the accounts beforehand and expect it unchanged, while several success tests go on to try the
 * new password in the real sign-in dialog.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "core/login/frmLogin.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "forms/messagebox.h"
#include "forms/panel.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/users/frmcusi.h"
#include "shared/passwords.h"

using fixture::ListItems;
using fixture::Messages;
using fixture::Msg;
using screens::frmcusi;

namespace {

// Reads the password as well as the name, so a before and after comparison also catches a password
// rewritten under an unchanged name. There is no fixed order; a test that depends on one sorts the
// names itself.
const QString kAccounts = "select user_ID, user_PWD from user_Form";

// The tab index is also the panel index: 0 adds, 1 changes a password, 2 deletes.
void ClickTab(frmcusi& w, int k) { QTest::mouseClick(w.Label2[k], Qt::LeftButton); }

void ClickListItem(frmcusi& w, int index) {
    // visualItemRect answers in the viewport's coordinates, so the click has to go to the viewport
    // and not to the list widget itself. The item must be scrolled into view for its centre to be
    // clickable.
    const QRect rect = w.List1->visualItemRect(w.List1->item(index));
    QTest::mouseClick(w.List1->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types into a box, as the operator does (ASCII only).
void Type(const frmcusi& w, int box, const QString& text) {
    // The keys go to the inner editor, the same widget the focus checks compare against. An empty
    // text sends no key, so data rows holding "" leave the box as it was.
    QTest::keyClicks(w.Text1[box]->editor(), text);
}

// Whether the real sign-in dialog lets `name` in with `password`.
bool SignsIn(const QString& name, const QString& password) {
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
    forms::MessageRecorder quiet;
    core::frmLogin login;
    // The comparison respects letter case, so "admin" and "ADMIN" select different entries.
    for (int i = 0; i < login.txtUserName->count(); ++i)
        if (login.txtUserName->itemText(i) == name) login.txtUserName->setListIndex(i);
    // Without this check a name missing from the list would have its password tried on whichever
    // account happened to be selected.
    if (login.txtUserName->text() != name) return false;
    login.txtPassword->setText(password);
    // The result is read straight after the click, so the dialog must have decided by the time
    // click() returns.
    login.cmdOK->click();
    return login.OK;
}

}  // namespace

// The tests share the database and the message recorder of the base fixture. Their exact
// expectations, such as a list of "admin" and "teach" after one insert, hold only when each test
// and each data row starts with the admin account alone and no recorded message.
class TestFrmcusi : public fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<frmcusi> Open() { return OpenWindow<frmcusi>(); }

    // The stored password of the account spelled exactly `name`, letter case and all: read
    // from every account, since the table's own comparison ignores letter case.
    QString PasswordOf(const QString& name) const {
        // With both "admin" and "ADMIN" stored, asking for "admin" passes over the other row,
        // where a condition in the SQL would match both.
        for (const QStringList& row : db_->Rows(kAccounts))
            if (row.first() == name) return row.at(1);
        // A null string compares equal to an empty stored password, so this answer cannot tell a
        // missing account from one with no password; callers ask for accounts they know exist.
        return {};
    }

    void AddAccount(const QString& name, const QString& password) {
        // The insert names no columns and so relies on the table's order: name, password, date.
        // The password is stored hashed; tests that need a plain-text account write their own
        // insert.
        db_->Exec("insert into user_Form values (?, ?, '2006-01-01 00:00:00')",
                  {name, shared::HashPassword(password)});
    }

    // Picks the account on the password or delete tab and fills the password boxes.
    static void Pick(frmcusi& w, int tab, const QString& name) {
        // The tab comes first because a tab click empties the boxes and would wipe a name picked
        // earlier.
        ClickTab(w, tab);
        const int index = static_cast<int>(ListItems(*w.List1).indexOf(name));
        // On failure this returns from Pick only: the calling test is marked failed but runs on.
        QVERIFY(index >= 0);
        // Choosing the entry copies the name into box 3 on the password tab or box 7 on the delete
        // tab.
        w.List1->setListIndex(index);
    }

  private Q_SLOTS:
    void opensOnTheAddTabWithEveryName() {
        // The name is stored with blanks around it, and the list is expected to show it without
        // them.
        db_->Exec("insert into user_Form values ('  教务 ', 'x', '2006-01-01 00:00:00')");
        auto w = Open();
        QCOMPARE(w->windowTitle(), "用户信息->添   加");
        QCOMPARE(ListItems(*w->List1), (QStringList{"admin", "教务"}));
        QVERIFY(w->Picture1[0]->isVisible());
        QVERIFY(!w->Picture1[1]->isVisible() && !w->Picture1[2]->isVisible());
        // The three panels lie on one spot, so visibility alone decides which one the operator
        // sees.
        QCOMPARE(w->Picture1[1]->pos(), w->Picture1[0]->pos());
        QCOMPARE(w->Picture1[2]->pos(), w->Picture1[0]->pos());
        // Boxes 3 and 7 show the name picked from the list and are disabled, so it cannot be typed
        // over.
        QVERIFY(!w->Text1[3]->isEnabled() && !w->Text1[7]->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]->editor());
        Type(*w, 1, "abc");
        // displayText() is what the editor paints, here one star for each of the three letters;
        // text() would give "abc" with or without masking.
        QCOMPARE(qobject_cast<QLineEdit*>(w->Text1[1]->editor())->displayText(), "***");
        QVERIFY(recorder_->entries().isEmpty());
    }

    // Each row also fails the later checks, so the first failing check must speak alone.
    void addRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("empty name") << ""
                                    << ""
                                    << "x"
                                    << "用户名称不能为空!"
                                    << "提示" << 0 << QStringList{"", "", "x"};
        // "admin" is already taken and the two passwords differ, yet only the empty password is
        // reported.
        QTest::newRow("empty password") << "admin"
                                        << ""
                                        << "x"
                                        << "用户密码不能为空!"
                                        << "提示" << 1 << QStringList{"admin", "", "x"};
        // The blanks match each other, so the comparison of the two boxes would let them through;
        // the password has to be judged empty after trimming. The boxes keep the blanks as typed.
        QTest::newRow("password of blanks") << "teach"
                                            << "   "
                                            << "   "
                                            << "用户密码不能为空!"
                                            << "提示" << 1 << QStringList{"teach", "   ", "   "};
        // A mismatch empties both password boxes but keeps the name. Since "admin" is taken, the
        // row also shows that the passwords are compared before the name is looked up.
        QTest::newRow("passwords differ in case") << "admin"
                                                  << "abc"
                                                  << "ABC"
                                                  << "两次密码输入不同!"
                                                  << "提示" << 1 << QStringList{"admin", "", ""};
        // The name is looked up trimmed and without regard to case, so " ADMIN " collides with
        // "admin", while the box keeps what was typed.
        QTest::newRow("name exists in another case")
            << " ADMIN "
            << "abc"
            << "abc"
            << "此用户名已经存在!"
            << "警告" << 0 << QStringList{" ADMIN ", "abc", "abc"};
    }
    void addRefused() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, focus);
        QFETCH(QStringList, left);
        // Taken before the window opens, so a write made by merely opening it would show as well.
        const auto before = db_->Rows(kAccounts);
        auto w = Open();
        Type(*w, 0, name);
        Type(*w, 1, password);
        Type(*w, 2, confirmation);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        QCOMPARE(QApplication::focusWidget(), w->Text1[focus]->editor());
        QCOMPARE((QStringList{w->Text1[0]->text(), w->Text1[1]->text(), w->Text1[2]->text()}),
                 left);
        QCOMPARE(db_->Rows(kAccounts), before);
    }

    void addStoresTheTrimmedNameAndTheHash() {
        auto w = Open();
        Type(*w, 0, "  teach ");
        Type(*w, 1, " pw1 ");
        Type(*w, 2, " pw1 ");
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("用户信息添加成功!", "提示")});
        const auto rows = db_->Rows(
            "select user_ID, user_PWD, user_Date from user_Form "
            "where user_ID='teach'");
        // The condition names "teach" without blanks, so a row stored as "  teach " would not be
        // found.
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0][1].startsWith("$argon2id$"));
        // " pw1 " was typed and "pw1" verifies, so the blanks around a password do not count.
        QVERIFY(shared::VerifyPassword("pw1", rows[0][1]));
        // fromString() gives an invalid date unless the text fits the pattern, which pins the
        // stored form of the date.
        QVERIFY(QDateTime::fromString(rows[0][2], "yyyy-MM-dd hh:mm:ss").isValid());
        QCOMPARE(ListItems(*w->List1), (QStringList{"admin", "teach"}));
        for (int i = 0; i < 3; ++i) QCOMPARE(w->Text1[i]->text(), QString());
        QVERIFY(SignsIn("teach", "pw1"));
    }

    void changeRefused_data() {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("focus");  // -1: the list
        // The rows follow the order of the checks: name, old password, new password, matching
        // pair, and last whether the old password is right.
        QTest::newRow("no name picked") << false << ""
                                        << ""
                                        << "x"
                                        << "请你选择用户名称!"
                                        << "提示" << -1;
        QTest::newRow("no old password") << true << ""
                                         << ""
                                         << "x"
                                         << "修改密码要旧密码!"
                                         << "警告" << 4;
        // The old password is wrong here and in the next two rows, but the faults in the new one
        // are reported first.
        QTest::newRow("no new password") << true << "wrong"
                                         << ""
                                         << "x"
                                         << "新的密码不能为空!"
                                         << "提示" << 5;
        QTest::newRow("new password of blanks") << true << "wrong"
                                                << "  "
                                                << "  "
                                                << "新的密码不能为空!"
                                                << "提示" << 5;
        QTest::newRow("new passwords differ") << true << "wrong"
                                              << "new1"
                                              << "new2"
                                              << "两次密码输入不同!"
                                              << "提示" << 5;
        // "Secret" differs from the stored "secret" in one letter's case only, so the old password
        // is compared with case.
        QTest::newRow("wrong old password") << true << "Secret"
                                            << "new1"
                                            << "new1"
                                            << "用户密码输入错误!"
                                            << "警告" << 4;
    }
    void changeRefused() {
        QFETCH(bool, picked);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, focus);
        const auto before = db_->Rows(kAccounts);
        auto w = Open();
        ClickTab(*w, 1);
        // Entry 0 is "admin", the one account present in this test.
        if (picked) w->List1->setListIndex(0);
        Type(*w, 4, oldPassword);
        Type(*w, 5, newPassword);
        Type(*w, 6, confirmation);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        // The list takes the focus itself, whereas a text box passes it to its inner editor, so
        // the expected widget is chosen by kind.
        QWidget* expected = focus < 0 ? static_cast<QWidget*>(w->List1) : w->Text1[focus]->editor();
        QCOMPARE(QApplication::focusWidget(), expected);
        // Only the mismatch empties the two new-password boxes; the other refusals leave them as
        // typed. The old password stays in its box in all cases.
        const bool mismatch = message == "两次密码输入不同!";
        QCOMPARE(w->Text1[5]->text(), mismatch ? QString() : newPassword);
        QCOMPARE(w->Text1[6]->text(), mismatch ? QString() : confirmation);
        QCOMPARE(w->Text1[4]->text(), oldPassword);
        QCOMPARE(db_->Rows(kAccounts), before);
    }

    void changedPasswordSignsInAloneAndTheNameStaysOnce() {
        AddAccount("teach", "pw1");
        auto w = Open();
        Pick(*w, 1, "teach");
        QCOMPARE(w->Text1[3]->text(), "teach");
        Type(*w, 4, "pw1");
        Type(*w, 5, "pw2");
        Type(*w, 6, "pw2");
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("用户信息修改成功!", "提示")});
        // A change inserts the account's row anew, so a count of one proves that the former row
        // was removed.
        QCOMPARE(db_->Value("select count(*) from user_Form where user_ID='teach'"), "1");
        for (int i = 3; i <= 6; ++i) QCOMPARE(w->Text1[i]->text(), QString());
        QCOMPARE(ListItems(*w->List1), (QStringList{"admin", "teach"}));
        QVERIFY(SignsIn("teach", "pw2"));
        // The old password must stop working, and the next line shows that the other account was
        // left alone.
        QVERIFY(!SignsIn("teach", "pw1"));
        QVERIFY(SignsIn("admin", "secret"));
    }

    void changeWhoseAppendFailsKeepsTheOldPassword() {
        const auto before = db_->Rows(kAccounts);
        auto w = Open();
        Pick(*w, 1, "admin");
        Type(*w, 4, "secret");
        Type(*w, 5, "pw2");
        Type(*w, 6, "pw2");
        // The trigger is created just before the click, so it meets the insert made by the change.
        // Its abort undoes that one statement and no earlier one in the transaction, so the
        // unchanged snapshot below shows that the program rolled back the removal of the old row
        // itself.
        db_->Exec(
            "create trigger refuse before insert on user_Form "
            "begin select raise(abort, 'refused'); end");
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().at(0).title, "警告");
        // Only the beginning is compared, because the rest is the database's own wording.
        QVERIFY(recorder_->entries().at(0).text.startsWith("查询错误: "));
        QCOMPARE(db_->Rows(kAccounts), before);
        // The boxes keep their contents after a failed write, unlike after a successful change,
        // which empties them.
        QCOMPARE(w->Text1[3]->text(), "admin");
        QCOMPARE(w->Text1[5]->text(), "pw2");
    }

    void plainTextAccountsCanBeChangedAndDeleted() {
        db_->Exec("insert into user_Form values ('old1', 'plain1', '2006-01-01 00:00:00')");
        db_->Exec("insert into user_Form values ('old2', 'plain2', '2006-01-01 00:00:00')");
        auto w = Open();
        Pick(*w, 1, "old1");
        // The leading blank is deliberate: a plain-text password is also compared after trimming.
        Type(*w, 4, " plain1");
        Type(*w, 5, "pw2");
        Type(*w, 6, "pw2");
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        // The second action runs in the same window, so the list must still offer "old2" after the
        // change.
        Pick(*w, 2, "old2");
        Type(*w, 8, "plain2");
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(),
                 (Messages{Msg("用户信息修改成功!", "提示"), Msg("用户信息已经删除!", "提示")}));
        // The pattern covers both seeded accounts, so one remaining row shows the deletion and the
        // change together.
        const auto rows =
            db_->Rows("select user_ID, user_PWD from user_Form where user_ID like 'old%'");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0], "old1");
        // Changing the password turns a plain-text account into a hashed one.
        QVERIFY(rows[0][1].startsWith("$argon2id$"));
        QVERIFY(SignsIn("old1", "pw2"));
        QCOMPARE(ListItems(*w->List1), (QStringList{"admin", "old1"}));
    }

    void deletingTheSignedInUserIsRefused_data() {
        QTest::addColumn<QString>("password");
        // All three passwords lead to one message, so the signed-in account is refused before the
        // password is looked at, even when it is empty.
        QTest::newRow("right password") << "secret";
        QTest::newRow("wrong password") << "wrong";
        QTest::newRow("no password") << "";
    }
    void deletingTheSignedInUserIsRefused() {
        QFETCH(QString, password);
        const auto before = db_->Rows(kAccounts);
        auto w = Open();
        Pick(*w, 2, "admin");
        Type(*w, 8, password);
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("不可以删除正在使用的用户!", "警告")});
        // This refusal clears both the picked name and the password, while the refusals in
        // deleteRefused leave the password in its box.
        QCOMPARE(w->Text1[7]->text(), QString());
        QCOMPARE(w->Text1[8]->text(), QString());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->List1));
        QCOMPARE(db_->Rows(kAccounts), before);
    }

    void deleteRefused_data() {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("focus");  // -1: the list
        QTest::newRow("no name picked") << false << "x"
                                        << "请你选择用户名称!"
                                        << "提示" << -1;
        QTest::newRow("no password") << true << ""
                                     << "删除用户需要密码!"
                                     << "警告" << 8;
        // "PW1" against the stored "pw1" fails on letter case alone.
        QTest::newRow("wrong password") << true << "PW1"
                                        << "用户密码输入错误!"
                                        << "警告" << 8;
    }
    void deleteRefused() {
        QFETCH(bool, picked);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, focus);
        AddAccount("teach", "pw1");
        const auto before = db_->Rows(kAccounts);
        auto w = Open();
        ClickTab(*w, 2);
        // Entry 1 is "teach". Entry 0 is the signed-in "admin", which would be refused with
        // another message before these checks are reached.
        if (picked) w->List1->setListIndex(1);
        Type(*w, 8, password);
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg(message, title)});
        QWidget* expected = focus < 0 ? static_cast<QWidget*>(w->List1) : w->Text1[focus]->editor();
        QCOMPARE(QApplication::focusWidget(), expected);
        QCOMPARE(w->Text1[8]->text(), password);
        QCOMPARE(db_->Rows(kAccounts), before);
    }

    // Older data may hold "admin" and "ADMIN" side by side, even with one password: an action
    // on the one that is not signed in must leave the signed-in account as it was.
    void actionOnAnotherCaseOfTheNameKeepsTheSignedInAccount_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("change") << 1 << "用户信息修改成功!" << QStringList{"ADMIN", "admin"};
        QTest::newRow("delete") << 2 << "用户信息已经删除!" << QStringList{"admin"};
    }
    void actionOnAnotherCaseOfTheNameKeepsTheSignedInAccount() {
        QFETCH(int, tab);
        QFETCH(QString, message);
        QFETCH(QStringList, left);
        // Both accounts share one password, so the password check cannot tell them apart; only the
        // exact name can.
        AddAccount("ADMIN", fixture::kPassword);
        // Hashes are salted, so comparing them reveals even a rewrite with the same password.
        const QString signedInHash = PasswordOf("admin");
        auto w = Open();
        Pick(*w, tab, "ADMIN");
        if (tab == 1) {
            Type(*w, 4, fixture::kPassword);
            Type(*w, 5, "pw2");
            Type(*w, 6, "pw2");
            QTest::mouseClick(w->Command3, Qt::LeftButton);
        } else {
            Type(*w, 8, fixture::kPassword);
            QTest::mouseClick(w->Command5, Qt::LeftButton);
        }
        QCOMPARE(recorder_->entries(), Messages{Msg(message, "提示")});
        QStringList names;
        for (const QStringList& row : db_->Rows(kAccounts)) names << row.first();
        // In the order of their bytes, upper case first.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, left);
        QCOMPARE(PasswordOf("admin"), signedInHash);
        QVERIFY(SignsIn("admin", fixture::kPassword));
        // Confirms that the new password landed on "ADMIN" and did not just leave "admin"
        // untouched.
        if (tab == 1) QVERIFY(shared::VerifyPassword("pw2", PasswordOf("ADMIN")));
    }

    void deleteRemovesTheAccountFromTheList() {
        AddAccount("teach", "pw1");
        // The third account shows that the deletion takes away the picked name and nothing else.
        AddAccount("clerk", "pw3");
        auto w = Open();
        Pick(*w, 2, "teach");
        Type(*w, 8, "pw1");
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        QCOMPARE(recorder_->entries(), Messages{Msg("用户信息已经删除!", "提示")});
        QCOMPARE(db_->Value("select group_concat(user_ID) from user_Form"), "admin,clerk");
        QCOMPARE(ListItems(*w->List1), (QStringList{"admin", "clerk"}));
        QCOMPARE(w->Text1[7]->text(), QString());
        QCOMPARE(w->Text1[8]->text(), QString());
    }

    void listClickFillsTheVisiblePanel_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("add tab") << 0;
        QTest::newRow("password tab") << 1;
        QTest::newRow("delete tab") << 2;
    }
    void listClickFillsTheVisiblePanel() {
        QFETCH(int, tab);
        AddAccount("teach", "pw1");
        auto w = Open();
        ClickTab(*w, tab);
        // The arrow keys change the choice as a click does.
        ClickListItem(*w, 0);
        // The click chooses "admin" and the key moves on to "teach", so a box still holding
        // "admin" would mean that the second change was missed.
        QTest::keyClick(w->List1, Qt::Key_Down);
        QCOMPARE(w->List1->text(), "teach");
        for (int i = 0; i < 9; ++i) {
            // For example, on tab 1 box 3 holds "teach" and the other eight are empty; on the add
            // tab all nine stay empty.
            const bool filled = (i == 3 && tab == 1) || (i == 7 && tab == 2);
            QCOMPARE(w->Text1[i]->text(), filled ? QString("teach") : QString());
        }
        QVERIFY(recorder_->entries().isEmpty());
    }

    void enterInTheListOnThePasswordTabMovesToTheOldPassword() {
        auto w = Open();
        ClickTab(*w, 1);
        ClickListItem(*w, 0);
        // The list must hold the focus before Return is pressed, wherever the click left it. The
        // waiting comparisons let pending events run until the focus has moved.
        w->List1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->List1));
        QTest::keyClick(w->List1, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->Text1[4]->editor());
    }

    void tabClickEmptiesEveryBox() {
        auto w = Open();
        // setText() also reaches the hidden and disabled boxes, which an operator could not type
        // into.
        for (forms::TextBox* box : w->Text1) box->setText("x");
        ClickTab(*w, 2);
        QCOMPARE(w->windowTitle(), "用户信息->删   除");
        QVERIFY(w->Picture1[2]->isVisible() && !w->Picture1[0]->isVisible());
        for (forms::TextBox* box : w->Text1) QCOMPARE(box->text(), QString());
    }

    void cancelEmptiesItsPanel_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Each row gives the tab and the first and last box its cancel button empties, so the
        // password tab covers boxes 3 to 6.
        QTest::newRow("add") << 0 << 0 << 2;
        QTest::newRow("password") << 1 << 3 << 6;
        QTest::newRow("delete") << 2 << 7 << 8;
    }
    void cancelEmptiesItsPanel() {
        QFETCH(int, tab);
        QFETCH(int, first);
        QFETCH(int, last);
        auto w = Open();
        ClickTab(*w, tab);
        // Filled after the tab click, which would otherwise empty the boxes before the cancel
        // button is tested.
        for (forms::TextBox* box : w->Text1) box->setText("x");
        // Indexed by tab, so the order of the buttons must match that of the panels.
        forms::PushButton* cancels[] = {w->Command2, w->Command4, w->Command6};
        QTest::mouseClick(cancels[tab], Qt::LeftButton);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(w->Text1[i]->text(), i >= first && i <= last ? QString() : QString("x"));
    }
};

// Widgets need the QApplication this macro creates. The moc include after it is required because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFrmcusi)
#include "test_frmcusi.moc"
