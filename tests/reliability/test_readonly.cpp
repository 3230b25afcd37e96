// A copy of the program with its Data folder beside it, on a medium or under rights that let
// it read the school's records but not change them.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/startup.h"
#include "data/connection.h"
#include "fixture/gui.h"
#include "fixture/testdb.h"
#include "forms/grid.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screens/classes/frmclai.h"

namespace {

// Plays two roles with one executable. Started plainly, it builds a folder holding a copy of
// itself and a read-only Data/Status.db, then runs that copy with the flag below. The flagged copy
// runs the checks of TestBesideTheProgram, and its exit code carries their result back. The parent
// then compares the database byte for byte and searches the copy's home for a second one.
const char* const kChildFlag = "--beside-child";
// Who the copy runs as when the suite runs as root, whom no file mode stops.
constexpr uid_t kNobody = 65534;

}  // namespace

// Runs in the copy beside the read-only Data folder, as a user who cannot write there.
class TestBesideTheProgram : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void theFolderBesideTheProgramIsTheDatabase() {
        QCOMPARE(data::DatabaseFile(), QCoreApplication::applicationDirPath() + "/Data/Status.db");
        QVERIFY(!data::DatabaseWritable(data::DatabaseFile()));
    }

    void theStartSaysSo() {
        forms::MessageRecorder recorder;
        core::TellReadOnlyDatabase();
        // The count comes first because a failed QCOMPARE leaves the test, so at(0) is not reached
        // on an empty list.
        QCOMPARE(recorder.entries().size(), 1);
        QCOMPARE(recorder.entries().at(0).title, "警告");
        QVERIFY(recorder.entries().at(0).text.startsWith("数据库文件或其文件夹只读"));
        QVERIFY(recorder.entries().at(0).text.contains(data::DatabaseFile()));
    }

    // The records show; an add is refused with the warning and never told done.
    void recordsShowAndWritesAreRefused() {
        // Recording begins before the window exists, so the single entry expected at the end also
        // shows that opening the window raised no message.
        forms::MessageRecorder recorder;
        screens::frmclai window;
        QVERIFY(fixture::ShowActive(&window));
        // Row 0 is the heading, so 2 rows mean one record, the c1 that the parent inserted; the
        // count must still be 2 after the refused add.
        QCOMPARE(window.MSFlexGrid1->rows(), 2);
        QCOMPARE(window.MSFlexGrid1->textMatrix(1, 0), "c1");
        QTest::keyClicks(window.Text1[0]->editor(), "c2");
        window.Text1[1]->setText("n");
        window.Text1[2]->setText("t");
        QTest::mouseClick(window.Command1, Qt::LeftButton);
        QCOMPARE(recorder.entries().size(), 1);
        QCOMPARE(recorder.entries().at(0).title, "警告");
        QVERIFY2(recorder.entries().at(0).text.startsWith("查询错误: 数据库文件或其文件夹只读"),
                 qPrintable(recorder.entries().at(0).text));
        QCOMPARE(window.MSFlexGrid1->rows(), 2);
    }
};

class TestReadOnly : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void readOnlyDataFolderBesideTheProgramIsTheDatabase() {
        QTemporaryDir place;
        // The digits are hexadecimal Qt flags for owner, user, group and other: 0x7755 is mode
        // 0755. A QTemporaryDir is open to its owner alone, so without this kNobody could not
        // reach the program inside.
        QFile::setPermissions(place.path(), QFile::Permissions(0x7755));
        const QString program = place.path() + "/prog";
        const QString home = place.path() + "/home";
        QVERIFY(QDir().mkpath(program + "/Data") && QDir().mkpath(home));
        QFile::setPermissions(program, QFile::Permissions(0x7755));
        // Home is writable for everyone, so a second database could really be created there and
        // its absence means something.
        QFile::setPermissions(home, QFile::Permissions(0x7777));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program + "/quillon"));
        QFile::setPermissions(program + "/quillon", QFile::Permissions(0x7755));
        const QString file = program + "/Data/Status.db";
        {
            fixture::TempDatabase db;
            db.Exec("insert into class_Form values ('c1', 'n', 't', '')");
            QVERIFY(QFile::copy(db.file(), file));
        }
        QFile::setPermissions(file, QFile::Permissions(0x4444));
        // Read and enter rights stay, but no file can be created in the folder, including the side
        // files SQLite puts next to a database.
        QFile::setPermissions(program + "/Data", QFile::Permissions(0x5555));
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        copy.setProcessEnvironment(env);
        if (::geteuid() == 0) {
            // This runs in the forked process before the program starts. The group changes first,
            // because after setuid the right to change it is gone. If either fails, exit code 3
            // fails the test instead of letting it run as root.
            copy.setChildProcessModifier([] {
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            });
        }
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(program + "/quillon", {QString::fromLatin1(kChildFlag)});
        QVERIFY(copy.waitForFinished(60000));
        const QString output = QString::fromUtf8(copy.readAll());
        // qExec returns the number of failed checks, so 0 means all passed; the merged output
        // explains any failure.
        QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0,
                 qPrintable(output));

        // The school's file is as it was, and no second database was made anywhere.
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == before);
        QDirIterator made(home, {"Status.db"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!made.hasNext(), qPrintable(made.hasNext() ? made.next() : QString()));
        // Deleting a file needs write rights on its folder, so QTemporaryDir could not clear Data
        // without this.
        QFile::setPermissions(program + "/Data", QFile::Permissions(0x7755));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], kChildFlag) == 0) {
        QApplication::setOrganizationName(QStringLiteral("Quillon"));
        QApplication::setApplicationName(QStringLiteral("Quillon"));
        TestBesideTheProgram test;
        // An argument count of 1 hides the flag from QTest, which would reject it as an unknown
        // option.
        return QTest::qExec(&test, 1, argv);
    }
    TestReadOnly test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_readonly.moc"
