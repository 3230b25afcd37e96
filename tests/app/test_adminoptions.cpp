// quillon-admin's command line: every wrong line is told the same way (what is wrong, then the
// usage of that command) and exits 2 before the tool touches anything; --help and the manual
// page show every option the tool takes.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "adminoptions.h"
#include "fixture/tool.h"

using admin::CommandLine;
using Action = CommandLine::Action;

namespace {

// The usages are written out here instead of being taken from admin::Synopsis(), so a change in a
// command's options or their order fails these tests until the expected text is changed too.
constexpr auto kExportUsage =
    "用法：quillon-admin export --table TABLE --format csv|xlsx --to FILE [--data-dir DIR]";
// A command with two forms shows one on each line. The six blanks bring the second under the
// first, since 用法： is three characters of double width.
constexpr auto kCopyUsage =
    "用法：quillon-admin copy --from-file DIR --to-server CONN [--owner ROLE] [--desks ROLE]\n"
    "      quillon-admin copy --from-server CONN --to-file DIR";
// The last two literals join into one line of output: the break between them is in the source
// only.
constexpr auto kInitUsage =
    "用法：quillon-admin init [--data-dir DIR] [--user NAME] [--password-stdin]\n"
    "      quillon-admin init --server CONN [--owner ROLE] [--desks ROLE] [--user NAME] "
    "[--password-stdin]";
// Shown when no command could be recognised, so there is no single command whose usage would help.
constexpr auto kEveryCommand =
    "用法：quillon-admin <命令> [选项]\n"
    "命令：init、generate、backup、restore、verify、import、export、report、print、history、copy、"
    "set-database-password\n"
    "quillon-admin --help 说明每一个。";

QString Usage(const char* text) { return QString::fromUtf8(text); }

// A synopsis as a text shows it: the lines it is broken over joined, runs of blanks one.
QString Flattened(QString text) {
    // Line breaks count as blanks, so a synopsis wrapped over two indented lines comes out as one
    // line that can be compared with admin::Synopsis().
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// The manual page's words without its font changes and escapes.
QString ManualText() {
    // The page's path is a string literal defined by the build. An unreadable page ends the whole
    // program, so a wrong path is not mistaken for a manual that lacks its synopses.
    QFile page(QStringLiteral(QUILLON_ADMIN_MANUAL));
    if (!page.open(QIODevice::ReadOnly)) qFatal("cannot read %s", QUILLON_ADMIN_MANUAL);
    QString text = QString::fromUtf8(page.readAll());
    // Takes out \fB, \fI, \fR and \fP, then turns the escaped hyphen into a plain one:
    // \fB\-\-to\fR becomes --to. Other escapes stay as they are.
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    return text;
}

}  // namespace

// Most tests call admin::ReadCommandLine() directly, which is quick and pins the exact words. The
// last two start the tool itself and check that those words reach the right stream with the right
// exit code.
class TestAdminOptions : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row has one expected error, also where more is wrong with the line, so the rows fix
    // which fault is told as well as its wording.
    void wrongLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("usage");
        QTest::newRow("no command") << QStringList{} << "没有给出命令" << Usage(kEveryCommand);
        QTest::newRow("unknown command")
            << QStringList{"frobnicate"} << "不认识的命令：frobnicate" << Usage(kEveryCommand);
        // The first word is taken as the command whatever it looks like, so options cannot come
        // before it.
        QTest::newRow("an option for a command")
            << QStringList{"--data-dir", "x"} << "不认识的命令：--data-dir" << Usage(kEveryCommand);
        QTest::newRow("unknown option") << QStringList{"export", "--bogus"}
                                        << "export 不认识选项 --bogus" << Usage(kExportUsage);
        // Everything export requires is there, so the unknown option alone makes the line wrong.
        QTest::newRow("unknown option among good ones")
            << QStringList{"export", "--table", "score_Form", "--format",
                           "csv",    "--to",    "f",          "--bogus"}
            << "export 不认识选项 --bogus" << Usage(kExportUsage);
        QTest::newRow("a switch of another command")
            << QStringList{"init", "--yes"} << "init 不认识选项 --yes" << Usage(kInitUsage);
        // --owner belongs to the form of init that has --server. Without --server the line is read
        // as the form for a file, which does not take it.
        QTest::newRow("an option of the other form")
            << QStringList{"init", "--owner", "r"} << "init 不认识选项 --owner"
            << Usage(kInitUsage);
        // --from-file settles the form, and that form goes on with --to-server. The option told is
        // therefore the second one, not the first.
        QTest::newRow("the two directions mixed")
            << QStringList{"copy", "--from-file", "a", "--to-file", "b"}
            << "copy 不认识选项 --to-file" << Usage(kCopyUsage);
        // Nothing has chosen a direction yet, so the message offers the first option of both
        // forms. In the next row --from-file has chosen one, and only --to-server is asked for.
        QTest::newRow("a bare copy")
            << QStringList{"copy"} << "copy 要给出 --from-file DIR 或 --from-server CONN"
            << Usage(kCopyUsage);
        QTest::newRow("copy to a server without it")
            << QStringList{"copy", "--from-file", "a"} << "copy 要给出 --to-server CONN"
            << Usage(kCopyUsage);
        // Of the three options missing here only the first in the usage's order is told. The next
        // row gives --table and --format and is asked for --to.
        QTest::newRow("a bare export")
            << QStringList{"export"} << "export 要给出 --table TABLE" << Usage(kExportUsage);
        QTest::newRow("a required option left out")
            << QStringList{"export", "--table", "score_Form", "--format", "csv"}
            << "export 要给出 --to FILE" << Usage(kExportUsage);
        QTest::newRow("a bare history")
            << QStringList{"history"} << "history 要给出 --prune-before YYYY-MM-DD"
            << "用法：quillon-admin history --prune-before YYYY-MM-DD [--data-dir DIR]";
        QTest::newRow("a value at the end")
            << QStringList{"generate", "--students"} << "选项 --students 后面要给出 N"
            << "用法：quillon-admin generate --students N [--seed S] [--data-dir DIR] "
               "[--user NAME] [--password-stdin]";
        // A word that begins with two dashes is not taken as a value, so --to does not swallow
        // --table. One dash is allowed: see -x.db in goodLines_data().
        QTest::newRow("an option where the value stands")
            << QStringList{"export", "--to", "--table", "score_Form"} << "选项 --to 后面要给出 FILE"
            << Usage(kExportUsage);
        // An empty value is told like a missing one, so an unset shell variable in quotes does not
        // pass as a folder.
        QTest::newRow("an empty value")
            << QStringList{"backup", "--data-dir", ""} << "选项 --data-dir 后面要给出 DIR"
            << "用法：quillon-admin backup [--data-dir DIR] [--to FILE]";
        // Refused instead of letting the first or the last value win.
        QTest::newRow("an option given twice")
            << QStringList{"backup", "--to", "a", "--to", "b"} << "选项 --to 给了两次"
            << "用法：quillon-admin backup [--data-dir DIR] [--to FILE]";
        QTest::newRow("a kind that is none")
            << QStringList{"import", "--kind", "pupils", "--from", "f"}
            << "--kind 只能是 students、scores、classes、courses，不能是 pupils"
            << "用法：quillon-admin import --kind students|scores|classes|courses --from FILE "
               "[--encoding E] [--dry-run] [--update] [--skip-refused] [--data-dir DIR]";
        QTest::newRow("a word where no operand goes")
            << QStringList{"backup", "file.db"} << "backup 不认识参数 file.db"
            << "用法：quillon-admin backup [--data-dir DIR] [--to FILE]";
        // verify takes one operand, so a.db is accepted and the error names b.db. backup, in the
        // row above, takes none and refuses its first.
        QTest::newRow("a second operand")
            << QStringList{"verify", "a.db", "b.db"} << "verify 不认识参数 b.db"
            << "用法：quillon-admin verify [FILE] [--data-dir DIR]";
    }
    // The action is compared as an int because QCOMPARE can print ints when they differ.
    void wrongLines() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QFETCH(QString, usage);
        const CommandLine line = admin::ReadCommandLine(args);
        QCOMPARE(int(line.action), int(Action::Wrong));
        QCOMPARE(line.error, error);
        QCOMPARE(line.usage, usage);
        // A wrong line names no command even where one was recognised, as in "export --bogus", so
        // a caller cannot go on to run it.
        QVERIFY(line.command.isEmpty());
    }

    // `given` must be written in the order of the option names, not that of the line, because the
    // test reads the parsed options back in key order.
    void goodLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("given");  // option, value, option, value, ...
        QTest::addColumn<QString>("operand");
        // The line has --password-stdin first, but --data-dir sorts before it. A switch takes no
        // value and is held with an empty one.
        QTest::newRow("a file's init")
            << QStringList{"init", "--password-stdin", "--data-dir", "d", "--user", "教务"}
            << "init" << QStringList{"--data-dir", "d", "--password-stdin", "", "--user", "教务"}
            << QString();
        QTest::newRow("a server's init")
            << QStringList{"init", "--user", "u", "--server", "host=h", "--owner", "o"} << "init"
            << QStringList{"--owner", "o", "--server", "host=h", "--user", "u"} << QString();
        // The options of a form may come in either order: --to-file stands first here and
        // --from-server still selects the form.
        QTest::newRow("copy back")
            << QStringList{"copy", "--to-file", "d", "--from-server", "service=s"} << "copy"
            << QStringList{"--from-server", "service=s", "--to-file", "d"} << QString();
        // The operand may stand before the options and is held apart from them.
        QTest::newRow("verify a file") << QStringList{"verify", "a.db", "--data-dir", "d"}
                                       << "verify" << QStringList{"--data-dir", "d"} << "a.db";
        QTest::newRow("a value that begins with one dash")
            << QStringList{"backup", "--to", "-x.db"} << "backup" << QStringList{"--to", "-x.db"}
            << QString();
    }
    void goodLines() {
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        QFETCH(QStringList, given);
        QFETCH(QString, operand);
        const CommandLine line = admin::ReadCommandLine(args);
        QCOMPARE(int(line.action), int(Action::Run));
        QCOMPARE(line.command, command);
        // Flattens the options into name, value, name, value, so that one QCOMPARE finds a
        // missing, an extra and a changed option alike.
        QStringList read;
        for (auto it = line.given.cbegin(); it != line.given.cend(); ++it)
            read << it.key() << it.value();
        QCOMPARE(read, given);
        QCOMPARE(line.operand, operand);
    }

    // The first row takes its expected text from HelpText() itself, so it checks that --help leads
    // there and not what the help says. The synopses in it are checked by
    // helpAndManualShowEveryForm().
    void helpAnswersAtOnce_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        QTest::newRow("the whole help") << QStringList{"--help"} << admin::HelpText();
        // Help wins over an error earlier in the line: without --help the same line is wrong
        // because of --bogus.
        QTest::newRow("a command's usage")
            << QStringList{"export", "--bogus", "--help"} << Usage(kExportUsage);
        QTest::newRow("both forms") << QStringList{"copy", "-h"} << Usage(kCopyUsage);
    }
    void helpAnswersAtOnce() {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        const CommandLine line = admin::ReadCommandLine(args);
        QCOMPARE(int(line.action), int(Action::Help));
        QCOMPARE(line.usage, usage);
    }

    // The help and the manual page list each form of each command with exactly the options
    // the tool takes.
    void helpAndManualShowEveryForm_data() {
        QTest::addColumn<QString>("synopsis");
        // The rows come from the tool's own table of forms, so a form added there is looked for in
        // the help and the manual without a change here.
        for (const admin::Form& form : admin::Forms()) {
            const QString synopsis = admin::Synopsis(form);
            // The row's name keeps the program's name and its value drops it: "quillon-admin
            // backup [--to FILE]" would be searched for as "backup [--to FILE]".
            QTest::newRow(qPrintable(synopsis))
                << synopsis.mid(QStringLiteral("quillon-admin ").size());
        }
    }
    void helpAndManualShowEveryForm() {
        QFETCH(QString, synopsis);
        // The synopsis, then its description: not a longer synopsis that begins with it.
        const QRegularExpression inHelp(
            QStringLiteral(" %1 [^-\\[]").arg(QRegularExpression::escape(synopsis)));
        // The help is flattened first because a long synopsis may be broken over lines. The
        // pattern escapes the synopsis, whose brackets and bars would otherwise act as regular
        // expression syntax.
        QVERIFY2(Flattened(admin::HelpText()).contains(inHelp), qPrintable(synopsis));
        // The manual is taken line by line and a line must equal the synopsis in full, so each
        // form needs a .B line to itself, unbroken. Extra blanks within it do not matter.
        bool inManual = false;
        for (const QString& line : ManualText().split(u'\n'))
            inManual = inManual || Flattened(line) == QStringLiteral(".B ") + synopsis;
        QVERIFY2(inManual, qPrintable(synopsis));
    }

    // The tool itself: the same words on standard error, nothing on standard output, exit 2,
    // and no database made, whatever else the line holds ("HOME" is the run's own folder).
    void theToolExitsWithTwo_data() {
        // The rows give no expected words: the test works them out by reading the same line with
        // admin::ReadCommandLine().
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate", "--data-dir", "HOME"};
        QTest::newRow("export --bogus") << QStringList{"export", "--bogus", "--data-dir", "HOME"};
        QTest::newRow("a bare copy") << QStringList{"copy"};
        QTest::newRow("a bare import") << QStringList{"import", "--data-dir", "HOME"};
        QTest::newRow("init with a value left out")
            << QStringList{"init", "--data-dir", "HOME", "--user"};
        // --user is followed by a switch, so its value is missing although the rest of the line is
        // complete.
        QTest::newRow("init with its name left out")
            << QStringList{"init", "--user", "--password-stdin", "--data-dir", "HOME"};
        QTest::newRow("generate with a switch of another") << QStringList{
            "generate", "--students", "5", "--yes", "--password-stdin", "--data-dir", "HOME"};
        QTest::newRow("restore without its file")
            << QStringList{"restore", "--yes", "--data-dir", "HOME"};
    }
    void theToolExitsWithTwo() {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        // The run's folder exists only now, so the rows hold a placeholder for it. The pattern is
        // anchored at both ends and replaces whole arguments only.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^HOME$")), home.path());
        const fixture::ToolRun run = fixture::Admin(args, home.path(), "pw\n");
        // Read after the replacement, so that the tool and the parser get the same arguments. The
        // wording itself is pinned by wrongLines(). Here the tool must pass it on unchanged.
        const CommandLine line = admin::ReadCommandLine(args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(int(line.action), int(Action::Wrong));
        QCOMPARE(run.err,
                 QStringLiteral("quillon-admin: ") + line.error + u'\n' + line.usage + u'\n');
        QCOMPARE(run.out, QString());
        // Several rows name a usable data folder, so a tool that acted before it had read the
        // whole line could leave a database here.
        QVERIFY(!QFile::exists(home.path() + QStringLiteral("/Data/Status.db")));
    }

    // Help that was asked for goes to standard output with exit code 0, while the usage that
    // follows an error goes to standard error with 2.
    void theToolShowsACommandsUsage() {
        QTemporaryDir home;
        const fixture::ToolRun run = fixture::Admin({"copy", "--help"}, home.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, Usage(kCopyUsage) + u'\n');
        QCOMPARE(run.err, QString());
    }
};

QTEST_GUILESS_MAIN(TestAdminOptions)
#include "test_adminoptions.moc"
