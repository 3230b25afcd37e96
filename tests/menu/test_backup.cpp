/*
 * Drives the backup, restore and daily snapshot commands against a test database and checks what
 * the operator is asked, what is told and what is left on disk. A test first queues its replies in
 * `answers_`, then runs a command through a menu item or a direct call, and afterwards reads the
 * questions from `answers_`, the messages from `recorder_` and the rows from `db_`. Replies must
 * be queued before the command runs, because the results are checked as soon as it returns. The
 * database server and password are set through free functions rather than on the fixture, so tests
 * that change them put them back themselves.
 */
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

#include "core/main/frmMain.h"
#include "core/startup.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/engine.h"
#include "fixture/screentest.h"
#include "forms/pushbutton.h"
#include "menu/commands.h"
#include "menu/databasebackup.h"
#include "menu/screens.h"

using fixture::Msg;

namespace {

QString Label(QDialog& dialog, const QString& name) {
    return fixture::Find<QLabel>(&dialog, name)->text();
}

// The folder a file question opens in the first time: the user's documents folder, the home
// folder on a machine without one.
QString Documents() {
    // The platform may name a documents folder that was never created, so the path counts only if
    // a directory is really there.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The operator presses `button` in the restore's question.
void AnswerRestore(forms::DialogAnswers& answers, const QString& button) {
    // `button` is captured by value because the handler runs later, when the restore asks its
    // question, and by then a temporary string passed by the caller is gone.
    answers.answer("restoreConfirm", [button](QDialog& dialog) {
        fixture::Click(fixture::Find<QPushButton>(&dialog, button));
    });
}

}  // namespace

class TestBackup : public fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<core::frmMain> main_;

    // The class C1 is the one record the tests here start from, so expected counts and lists build
    // on it: one class in a fresh copy, C1 and C2 after a test adds another. A window that fails
    // to become active ends the run, since the tests rely on it, for example when asking for the
    // active subwindow.
    void SetUp() override {
        db_->Exec("insert into class_Form values ('C1', '一班', '王明', '')");
        main_ = std::make_unique<core::frmMain>(menu::Screens(), menu::DataCommands());
        if (!fixture::ShowActive(main_.get())) qFatal("the main window did not become active");
    }
    void TearDown() override { main_.reset(); }

    void Trigger(const char* item) {
        fixture::Find<QAction>(main_.get(), QString::fromLatin1(item))->trigger();
    }

    // Sorted by class number, so the result can be compared with a literal list whatever the
    // insertion order.
    QStringList Classes() const {
        QStringList classes;
        for (const QStringList& row : db_->Rows("select class_NO from class_Form order by 1"))
            classes << row.first();
        return classes;
    }

    // A snapshot of the database as it stands now, among the automatic ones.
    QString SnapshotInBackups() {
        // The fixed name does not end in `-restore.db`, so RestoreSnapshots() never counts this
        // file among those a restore makes.
        const QString file = data::BackupsFolder() + "/Status-20260301-080000.db";
        const data::BackupResult result = data::SnapshotDatabase(file);
        if (!result.ok()) qFatal("no snapshot: %s", qPrintable(result.detail));
        return file;
    }

    // A restore saves the database it is about to replace under a name ending in `-restore.db`. A
    // folder that does not exist gives an empty list, as does one holding only other snapshots.
    QStringList RestoreSnapshots() const {
        return QDir(data::BackupsFolder()).entryList({"*-restore.db"}, QDir::Files);
    }

  private Q_SLOTS:
    void theDataMenuBeginsWithBackupAndRestore() {
        const QList<QAction*> items =
            fixture::Find<QAction>(main_.get(), "dataMenu")->menu()->actions();
        QVERIFY(items.size() >= 2);
        QCOMPARE(items.at(0)->text(), "备份数据库...");
        QCOMPARE(items.at(0)->objectName(), "backupMenu");
        QCOMPARE(items.at(1)->text(), "恢复数据库...");
        QCOMPARE(items.at(1)->objectName(), "restoreMenu");
    }

    void aBackupIsWrittenWhereTheOperatorSaysAndChecked() {
        // Together with the class from SetUp this gives the message two counts that are not zero:
        // 班级 1 and 奖惩 1, with students and scores at 0.
        db_->Exec("insert into prize_Stud values ('P1', 'S1', '2006-01-01', '三好学生')");
        // Named without a suffix, as an operator may type it: the database's is added.
        const QString target = db_->folder() + "/copy.db";
        answers_->save(db_->folder() + "/copy");
        // Called directly instead of through the menu so that the date can be passed in:
        // 2026-03-01 gives the proposed name 学籍备份-20260301.db on whatever day the test runs.
        screens::BackUpDatabase(data::CurrentDatabase(), main_.get(), QDate(2026, 3, 1));
        QCOMPARE(answers_->fileQuestions().size(), 1);
        const forms::FileQuestion& asked = answers_->fileQuestions().first();
        QCOMPARE(asked.mode, forms::FileMode::Save);
        QCOMPARE(asked.title, "备份数据库");
        QCOMPARE(asked.folder, Documents());
        QCOMPARE(asked.proposed, "学籍备份-20260301.db");
        QCOMPARE(asked.filter, "数据库文件 (*.db);;所有文件 (*)");
        QCOMPARE(recorder_->entries(), fixture::Messages{Msg("备份完成，已检查无误。\n" + target +
                                                                 "\n班级 1，学生 0，成绩 0，奖惩 1",
                                                             "提示")});
        QVERIFY(data::CheckDatabaseFile(target, data::DatabasePassword()).ok());
        // In Qt's permission flags 0x0070 covers the group and 0x0007 all others. A file only its
        // owner may read and write, 0x6600, leaves 0 under the mask; one readable by everybody,
        // 0x6644, would leave 0x0044 and fail.
        QCOMPARE(QFile::permissions(target) & 0x0077, QFileDevice::Permissions());
    }

    void aBackupThatCannotBeWrittenIsToldOnce() {
        // A plain file stands where the target path needs a folder, so the write fails for
        // whichever account runs the test; denied permissions would not stop root.
        const QString blocker = db_->folder() + "/afile";
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        answers_->save(blocker + "/copy.db");
        Trigger("backupMenu");
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().first().title, "警告");
        QVERIFY(recorder_->entries().first().text.startsWith("备份没有完成：无法写入所选位置。"));
        QVERIFY(!QFile::exists(blocker + "/copy.db"));
    }

    void aRestoreShowsBothFilesThenReplacesTheDatabaseAndClosesTheScreens() {
        // The snapshot is taken before C2 and the score are added, so the two files differ: one
        // class and no scores in the chosen one, two classes and one score in the current one.
        const QString chosen = SnapshotInBackups();
        db_->Exec("insert into class_Form values ('C2', '二班', '', '')");
        db_->Exec("insert into score_Form values ('K1', '2006-1', 'C2', 'S1', '数学', '90')");
        // The class screen has to be open before the restore, otherwise finding it closed
        // afterwards would prove nothing.
        Trigger("claiMenu");
        QVERIFY(main_->OpenScreen("claiMenu"));

        answers_->open(chosen);
        QStringList chosenColumn;
        QStringList currentColumn;
        // Row 0 shows the file's time and rows 1 to 4 the record counts. The labels are read
        // inside the handler, while the dialog exists; capturing the lists by reference is fine
        // because the handler runs during the Trigger call below.
        answers_->answer("restoreConfirm", [&](QDialog& dialog) {
            for (int row = 0; row < 5; ++row) {
                chosenColumn << Label(dialog, QString("lblChosen(%1)").arg(row));
                currentColumn << Label(dialog, QString("lblCurrent(%1)").arg(row));
            }
            fixture::Click(fixture::Find<QPushButton>(&dialog, "cmdRestore"));
        });
        Trigger("restoreMenu");

        QCOMPARE(answers_->fileQuestions().size(), 1);
        const forms::FileQuestion& asked = answers_->fileQuestions().first();
        QCOMPARE(asked.mode, forms::FileMode::Open);
        QCOMPARE(asked.title, "恢复数据库");
        QCOMPARE(asked.filter, "数据库文件 (*.db);;所有文件 (*)");
        QCOMPARE(asked.folder, data::BackupsFolder());
        QCOMPARE(chosenColumn,
                 (QStringList{QFileInfo(chosen).lastModified().toString("yyyy-MM-dd HH:mm"), "1",
                              "0", "0", "0"}));
        // The current file's time in row 0 is left out of the comparison; only its counts are
        // fixed by the test.
        QCOMPARE(currentColumn.mid(1), (QStringList{"2", "0", "1", "0"}));
        QCOMPARE(RestoreSnapshots().size(), 1);
        const QString replaced = data::BackupsFolder() + "/" + RestoreSnapshots().first();
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{
                     Msg("数据库已恢复。\n恢复前的数据库已备份为：\n" + replaced, "提示")});
        QCOMPARE(Classes(), QStringList{"C1"});
        // The screen may go only once the event loop has run, so this keeps processing events
        // until it has closed or the wait times out.
        QTRY_VERIFY(!main_->OpenScreen("claiMenu"));
        // The account is in the restored file: the operator stays signed in.
        QVERIFY(!main_->SignedOut());
        QVERIFY(main_->isVisible());
    }

    void aRestoreCancelledAtTheQuestionChangesNothing() {
        const QString chosen = SnapshotInBackups();
        db_->Exec("insert into class_Form values ('C2', '二班', '', '')");
        Trigger("claiMenu");
        answers_->open(chosen);
        AnswerRestore(*answers_, "cmdCancel");
        Trigger("restoreMenu");
        // The question was reached and both queued replies were used, so the unchanged state below
        // comes from the cancel and not from a restore that stopped earlier.
        QCOMPARE(answers_->dialogs(), QStringList{"restoreConfirm"});
        QVERIFY(answers_->unused().isEmpty());
        QVERIFY(recorder_->entries().isEmpty());
        QCOMPARE(Classes(), (QStringList{"C1", "C2"}));
        // The safety copy of the current database is made only once the operator has confirmed.
        QVERIFY(RestoreSnapshots().isEmpty());
        QVERIFY(main_->OpenScreen("claiMenu"));
    }

    void aBadFileIsRefusedBeforeAnyQuestion() {
        const QString bad = db_->folder() + "/classes.csv";
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("班号,班名\nC9,九班\n");
        file.close();
        Trigger("claiMenu");
        // No reply is queued for `restoreConfirm`: the file has to be refused before that
        // question, and the empty dialog list below checks it.
        answers_->open(bad);
        Trigger("restoreMenu");
        QVERIFY(answers_->unused().isEmpty());
        QVERIFY(answers_->dialogs().isEmpty());
        QCOMPARE(recorder_->entries(),
                 fixture::Messages{Msg("所选文件不是数据库文件。\n数据库没有改动。", "警告")});
        QCOMPARE(Classes(), QStringList{"C1"});
        QVERIFY(main_->OpenScreen("claiMenu"));
    }

    void aRestoredFileWithoutTheAccountSignsTheOperatorOut() {
        // The account is called 教务 only while the snapshot is taken, then admin again. The restore
        // therefore brings back a user table without admin, and the operator must be signed out.
        db_->Exec("update user_Form set user_ID='教务'");
        const QString chosen = SnapshotInBackups();
        db_->Exec("update user_Form set user_ID='admin'");
        answers_->open(chosen);
        AnswerRestore(*answers_, "cmdRestore");
        Trigger("restoreMenu");
        QCOMPARE(recorder_->entries().size(), 1);
        QCOMPARE(recorder_->entries().first().title, "提示");
        QVERIFY(main_->SignedOut());
        QVERIFY(!main_->isVisible());
    }

    // Each kind of file opens where the last one of its kind was chosen, the first time in the
    // documents folder (a restore among the automatic snapshots): a restore sends neither the
    // next backup nor the next import to the snapshots' folder.
    void eachKindOfFileOpensInItsOwnFolder() {
        const QString elsewhere = db_->folder() + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        // Choosing a file settles the folder for the next question of that kind even when the
        // restore itself is then cancelled, which is why cancelling the confirmation is enough
        // here.
        answers_->open(SnapshotInBackups());
        AnswerRestore(*answers_, "cmdCancel");
        Trigger("restoreMenu");
        answers_->save(elsewhere + "/copy.db");
        Trigger("backupMenu");
        answers_->cancel();
        Trigger("importStudentsMenu");
        QMdiSubWindow* import = main_->Workspace()->activeSubWindow();
        QVERIFY(import);
        // The import screen asks for its file only when its button is pressed; the cancel queued
        // above answers that question.
        fixture::Click(fixture::Find<forms::PushButton>(import->widget(), "chooseButton"));
        answers_->open(elsewhere + "/copy.db");
        AnswerRestore(*answers_, "cmdCancel");
        Trigger("restoreMenu");
        answers_->cancel();
        Trigger("restoreMenu");
        answers_->cancel();
        Trigger("backupMenu");

        QStringList folders;
        for (const forms::FileQuestion& question : answers_->fileQuestions())
            folders << question.folder;
        // In order: restore, backup, import, restore, restore, backup. The fourth still opens
        // among the snapshots although a backup has just gone to `elsewhere`; the fifth follows
        // the restore file chosen there, and the sixth the backup saved there.
        QCOMPARE(folders, (QStringList{data::BackupsFolder(), Documents(), Documents(),
                                       data::BackupsFolder(), elsewhere, elsewhere}));
    }

    void withTheRecordsOnAServerNeitherCommandTouchesAFile() {
        QVERIFY(data::SetDatabaseServer("host=/nowhere dbname=quillon"));
        Trigger("backupMenu");
        Trigger("restoreMenu");
        core::TakeDailyBackup();
        // Put back before the checks, because a failing check leaves the function at once and
        // later tests would still be pointed at the server.
        QVERIFY(data::SetDatabaseServer({}));
        QVERIFY(answers_->fileQuestions().isEmpty());
        // Two messages for three calls: the daily backup passes over a server database in silence.
        QCOMPARE(recorder_->entries(),
                 (fixture::Messages{Msg("数据库在服务器上，请由管理员用服务器的工具备份。", "警告"),
                                    Msg("数据库在服务器上，不能用文件恢复。", "警告")}));
        QVERIFY(!QFileInfo::exists(data::BackupsFolder()));
    }

    void theFirstSignInOfTheDayLeavesASnapshot_data() {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("the folder can be written") << false;
        QTest::newRow("a file stands where the folder goes") << true;
    }
    void theFirstSignInOfTheDayLeavesASnapshot() {
        QFETCH(bool, blocked);
        const QString folder = data::BackupsFolder();
        if (blocked) {
            // Opening for writing creates an empty file at the folder's own path, so the folder
            // cannot be made.
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // One moment serves both calls and the expected name: 2026-03-01 08:00:00 would give
        // Status-20260301-080000.db.
        const QDateTime now = QDateTime::currentDateTime();
        core::TakeDailyBackup(now);
        core::TakeDailyBackup(now);
        if (blocked) {
            // A failed attempt does not count as the day's snapshot, so the second call tries
            // again and warns again.
            QCOMPARE(recorder_->entries().size(), 2);
            QCOMPARE(recorder_->entries().first().title, "警告");
            QVERIFY(recorder_->entries().first().text.startsWith(
                "今天的自动备份没有完成，请用“数据”菜单备份数据库。"));
        } else {
            QVERIFY(recorder_->entries().isEmpty());
            const QStringList taken = QDir(folder).entryList(QDir::Files);
            QCOMPARE(taken.size(), 1);
            QCOMPARE(taken.first(), "Status-" + now.toString("yyyyMMdd-HHmmss") + ".db");
        }
    }

    // Why the day's snapshot failed is told in the office's words, never in the engine's.
    void aFailedDailySnapshotSaysWhyInPlainWords_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason");
        // `%1` stands for the backups folder and is filled in at the final comparison; the other
        // reasons have no placeholder and come through unchanged.
        QTest::newRow("a file stands where the folder goes")
            << "file in the way"
            << "备份文件夹的位置上有一个同名的文件：%1";
        QTest::newRow("the database password is not the file's") << "password"
                                                                 << "数据库密码不对。";
        QTest::newRow("the database file is gone") << "gone"
                                                   << "无法读取数据库文件。";
        QTest::newRow("the database file is no database") << "not a database"
                                                          << "无法读取数据库文件。";
    }
    void aFailedDailySnapshotSaysWhyInPlainWords() {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        const QString folder = data::BackupsFolder();
        // Kept so that the password can be set back after the case that replaces it.
        const QString password = data::DatabasePassword();
        if (cause == "file in the way") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (cause == "password") QVERIFY(data::SetDatabasePassword("not the file's"));
        if (cause == "gone") QVERIFY(QFile::remove(data::DatabaseFile()));
        if (cause == "not a database") {
            QFile junk(data::DatabaseFile() + ".junk");
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(4096, 'x'));
            junk.close();
            // QFile::rename refuses to replace an existing file, while the system call puts the
            // junk in the database's place in one step. A connection that still has the old file
            // open keeps the old contents.
            QVERIFY(::rename(QFile::encodeName(junk.fileName()).constData(),
                             QFile::encodeName(data::DatabaseFile()).constData()) == 0);
        }
        core::TakeDailyBackup();
        // Done in every case and before the comparison, so a failure there cannot leave the wrong
        // password set for what runs next.
        QVERIFY(data::SetDatabasePassword(password));
        QCOMPARE(recorder_->entries(),
                 (fixture::Messages{Msg("今天的自动备份没有完成，请用“数据”菜单备份数据库。\n" +
                                            reason.arg(QDir::toNativeSeparators(folder)),
                                        "警告")}));
    }
};

// The tests show real windows and dialogs, so they need the full QApplication this macro creates.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
