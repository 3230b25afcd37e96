/*
 * Checks how the program reads its command line, first by calling app::ParseCommandLine() on lists
 * of arguments, then by starting the built program as a child process. The first part covers the
 * choice between running, help, version and failure, and the data folder that goes with it. The
 * second shows that the program acts on that choice: help on standard output with exit code 0, an
 * unknown option told on standard error with exit code 2.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "commandline.h"

using app::CommandLine;
using Action = CommandLine::Action;

class TestCommandLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void parses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("dataDir");
        QTest::newRow("nothing") << QStringList{} << int(Action::Run) << QString();
        QTest::newRow("data folder")
            << QStringList{"--data-dir", "/srv/school"} << int(Action::Run) << "/srv/school";
        QTest::newRow("data folder joined")
            << QStringList{"--data-dir=school"} << int(Action::Run) << "school";
        QTest::newRow("help") << QStringList{"--help"} << int(Action::Help) << QString();
        // Help is given even after an option that would fail the line by itself.
        QTest::newRow("help wins")
            << QStringList{"--bogus", "-h"} << int(Action::Help) << QString();
        // The folder is well formed, yet dataDir stays empty: it is filled only for a line that
        // runs the program.
        QTest::newRow("version") << QStringList{"--data-dir", "x", "--version"}
                                 << int(Action::Version) << QString();
        QTest::newRow("folder missing")
            << QStringList{"--data-dir"} << int(Action::Fail) << QString();
        QTest::newRow("folder empty")
            << QStringList{"--data-dir="} << int(Action::Fail) << QString();
        // A shortened option name is refused, not completed to --data-dir.
        QTest::newRow("unknown") << QStringList{"--data"} << int(Action::Fail) << QString();
    }
    void parses() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, dataDir);
        const CommandLine line = app::ParseCommandLine(args);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.dataDir, dataDir);
        // An error text goes with Fail and with no other action.
        QCOMPARE(line.error.isEmpty(), action != int(Action::Fail));
    }

    // The program answers --help on a machine without a display and starts nothing.
    void helpNeedsNoDisplay() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a test run that sets it to offscreen would otherwise let a
        // program that opens a GUI first pass.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUILLON_PROGRAM), {QStringLiteral("--help")});
        // False after ten seconds or if the program could not start, so one that opens a window
        // instead of answering fails here.
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), app::HelpText());
    }

    void unknownOptionIsRefused() {
        QProcess program;
        program.start(QStringLiteral(QUILLON_PROGRAM), {QStringLiteral("--no-such-option")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("--no-such-option"));
    }
};

// The test itself needs no display either, so it can run where helpNeedsNoDisplay() matters.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
