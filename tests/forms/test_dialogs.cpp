// The file questions and the program's own dialogs, answered by a test: what the answer gives,
// where each kind of file opens, and what a dialog shows when it is answered.

#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "forms/dialogs.h"

// QFETCH and addColumn carry their values in a QVariant, which needs these enums known as meta
// types.
Q_DECLARE_METATYPE(forms::FileKind)
Q_DECLARE_METATYPE(forms::FileMode)

namespace {

// The folder a file question is expected to start in when nothing is remembered: the documents
// folder, or the home folder if the former does not exist on this machine.
QString Documents() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A question of the program's own: a label and two buttons.
struct Question : QDialog {
    // The object name is the key by which DialogAnswers matches an answer to a dialog, and the
    // names of the children let the answer find the label and buttons. The children belong to the
    // dialog through their parent.
    Question() {
        setObjectName(QStringLiteral("question"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("替换吗？"), this);
        label->setObjectName(QStringLiteral("prompt"));
        auto* yes = new QPushButton(QStringLiteral("是"), this);
        yes->setObjectName(QStringLiteral("yes"));
        auto* no = new QPushButton(QStringLiteral("否"), this);
        no->setObjectName(QStringLiteral("no"));
        layout->addWidget(label);
        layout->addWidget(yes);
        layout->addWidget(no);
        // The buttons set the result: accept() gives QDialog::Accepted and reject() gives
        // QDialog::Rejected.
        connect(yes, &QPushButton::clicked, this, &QDialog::accept);
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
    }
};

// The name must be that of a button in the dialog, as the lookup returns null otherwise and the
// result is not checked here.
void Press(QDialog& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;
    // Temporary folders, removed with the test object, so that chosen files and stored settings
    // leave nothing behind in the user's own directories.
    QTemporaryDir files_;

    // Makes the folder as well as naming it, since a remembered folder counts only while it
    // exists. Repeated calls with one name give the same folder, so files can carry over between
    // rows.
    QString Folder(const QString& name) {
        const QString folder = files_.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

  private Q_SLOTS:
    void initTestCase() {
        // Test mode and both settings paths must be in place before the first QSettings is made,
        // or the tests would read and clear the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path());
    }
    // Forgets the remembered folders, so each test and each data row starts from the default one.
    void init() { QSettings().clear(); }

    void theAnswerIsTheFileOrNothing_data() {
        QTest::addColumn<int>("answer");  // 0 open, 1 save, 2 cancel, 3 none given
        QTest::addColumn<forms::FileMode>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString db = QStringLiteral("备份.db");
        QTest::newRow("opened, no suffix added") << 0 << forms::FileMode::Open << "备份"
                                                 << "备份";
        QTest::newRow("saved with its suffix") << 1 << forms::FileMode::Save << db << db;
        QTest::newRow("saved without one") << 1 << forms::FileMode::Save << "备份" << db;
        QTest::newRow("cancelled") << 2 << forms::FileMode::Save << ""
                                   << "";
        QTest::newRow("no answer given") << 3 << forms::FileMode::Open << ""
                                         << "";
        // An answer of the wrong sort counts as no choice: the result is empty and the folder does
        // not move, yet the answer is used up.
        QTest::newRow("a save answer to an open question")
            << 1 << forms::FileMode::Open << db << "";
        QTest::newRow("an open answer to a save question")
            << 0 << forms::FileMode::Save << db << "";
    }
    // Queues at most one answer, asks one question and then checks three things: the path
    // returned, the question as it was recorded, and the folder remembered for the next time.
    void theAnswerIsTheFileOrNothing() {
        QFETCH(int, answer);
        QFETCH(forms::FileMode, mode);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString folder = Folder(QStringLiteral("answers"));
        // Must exist before the question is asked. Its answers stand in for the operator, so no
        // real file dialog waits for input.
        forms::DialogAnswers answers;
        const QString file = typed.isEmpty() ? QString() : folder + u'/' + typed;
        if (answer == 0) answers.open(file);
        if (answer == 1) answers.save(file);
        if (answer == 2) answers.cancel();
        // Only the save question is given a default suffix. That is why a bare 备份 comes back
        // unchanged when opened and as 备份.db when saved.
        forms::FileQuestion question =
            mode == forms::FileMode::Open
                ? forms::OpenQuestion(QStringLiteral("恢复数据库"),
                                      QStringLiteral("数据库文件 (*.db)"))
                : forms::SaveQuestion(QStringLiteral("备份数据库"), QStringLiteral("学籍备份.db"),
                                      QStringLiteral("数据库文件 (*.db)"), QStringLiteral("db"));
        const QString chosen = forms::AskForFile(nullptr, forms::FileKind::Backup, question);
        QCOMPARE(chosen, expected.isEmpty() ? QString() : folder + u'/' + expected);
        // What was offered, as it was offered, whatever the answer.
        question.folder = Documents();
        QCOMPARE(answers.fileQuestions(), QList<forms::FileQuestion>{question});
        QVERIFY(answers.unused().isEmpty());
        // Only a chosen file moves the kind's folder.
        QCOMPARE(forms::FileFolder(forms::FileKind::Backup),
                 expected.isEmpty() ? Documents() : folder);
    }

    void eachKindRemembersItsOwnFolder_data() {
        QTest::addColumn<forms::FileKind>("kind");
        QTest::newRow("backup") << forms::FileKind::Backup;
        QTest::newRow("restore") << forms::FileKind::Restore;
        QTest::newRow("import") << forms::FileKind::Import;
        QTest::newRow("import report") << forms::FileKind::ImportReport;
        QTest::newRow("export") << forms::FileKind::Export;
        QTest::newRow("pdf") << forms::FileKind::Pdf;
    }
    // Chooses a file for one kind and then looks at all six, so a kind that shared its stored
    // folder with another would show up in the row of either.
    void eachKindRemembersItsOwnFolder() {
        QFETCH(forms::FileKind, kind);
        const QList<forms::FileKind> all{forms::FileKind::Backup, forms::FileKind::Restore,
                                         forms::FileKind::Import, forms::FileKind::ImportReport,
                                         forms::FileKind::Export, forms::FileKind::Pdf};
        const QString first = Folder(QStringLiteral("first"));
        const QString chosen = Folder(QStringLiteral("chosen"));
        for (const forms::FileKind each : all) {
            QCOMPARE(forms::FileFolder(each), Documents());
            // The second argument is the folder to start in while nothing is remembered; it takes
            // the place of the documents folder.
            QCOMPARE(forms::FileFolder(each, first), first);
        }
        {
            forms::DialogAnswers answers;
            // The file itself is never created: it is the folder of the chosen path that gets
            // remembered, and only that has to exist.
            answers.open(chosen + QStringLiteral("/学生.csv"));
            QVERIFY(!forms::AskForFile(nullptr, kind,
                                       forms::OpenQuestion(QStringLiteral("选择"), {}), first)
                         .isEmpty());
            QCOMPARE(answers.fileQuestions().first().folder, first);
        }
        for (const forms::FileKind each : all) {
            // A remembered folder wins over the suggested one. For the backup row, Backup gives
            // "chosen" here and the other five still give "first".
            QCOMPARE(forms::FileFolder(each, first), each == kind ? chosen : first);
            QCOMPARE(forms::FileFolder(each), each == kind ? chosen : Documents());
        }
        // A folder that has gone since gives way to the first one again.
        QVERIFY(QDir(chosen).removeRecursively());
        QCOMPARE(forms::FileFolder(kind, first), first);
        QCOMPARE(forms::FileFolder(kind), Documents());
    }

    // The folder a choice leaves in the settings file makes that file, which holds the
    // database password too, its owner's alone, whatever the umask.
    void aRememberedFolderMakesAnOwnerOnlySettingsFile() {
        const QString file = QSettings().fileName();
        // Removed so that the choice below has to create the file. With an existing one, the mode
        // checked at the end might merely be the one it had before.
        QFile::remove(file);
        const QString chosen = Folder(QStringLiteral("chosen"));
        forms::DialogAnswers answers;
        answers.open(chosen + QStringLiteral("/学生.csv"));
        // Under a umask of 022 a file created in the plain way would come out as 0644, readable by
        // others, so 0600 can only come from deliberate care. The umask belongs to the whole
        // process and is put back before the first QCOMPARE, which could leave the function early.
        const mode_t umask = ::umask(022);
        const QString answered = forms::AskForFile(nullptr, forms::FileKind::Import,
                                                   forms::OpenQuestion(QStringLiteral("选择"), {}));
        ::umask(umask);
        QCOMPARE(answered, chosen + QStringLiteral("/学生.csv"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask keeps the nine permission bits and drops the file type, which st_mode also
        // holds.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(forms::FileFolder(forms::FileKind::Import), chosen);
    }

    // The answer reads the shown dialog and presses its buttons; the result is the button's.
    void aDialogIsAnsweredByItsButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");  // empty: the answer presses nothing
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << "question"
                             << "yes" << int(QDialog::Accepted);
        QTest::newRow("no") << "question"
                            << "no" << int(QDialog::Rejected);
        // An answer that presses nothing must not leave the dialog hanging: it ends as rejected.
        QTest::newRow("left open") << "question"
                                   << "" << int(QDialog::Rejected);
        // The answer is kept for a dialog called "other", so the one that appears has none and is
        // rejected. The answer is never run and stays on the unused list.
        QTest::newRow("another dialog's answer") << "other"
                                                 << "yes" << int(QDialog::Rejected);
    }
    void aDialogIsAnsweredByItsButtons() {
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(int, result);
        forms::DialogAnswers answers;
        QString prompt;
        bool shown = false;
        // The callback runs while ExecDialog is showing the dialog, so it captures by reference
        // and leaves its findings in the two variables above. They keep their starting values if
        // it is not called.
        answers.answer(name, [&](QDialog& dialog) {
            shown = dialog.isVisible();
            prompt = dialog.findChild<QLabel*>(QStringLiteral("prompt"))->text();
            // Pressing a button closes the dialog, so the label is read first.
            if (!button.isEmpty()) Press(dialog, qPrintable(button));
        });
        Question question;
        QCOMPARE(forms::ExecDialog(question), result);
        QVERIFY(!question.isVisible());
        // The dialog is recorded by its object name even when no answer was meant for it.
        QCOMPARE(answers.dialogs(), QStringList{QStringLiteral("question")});
        const bool answered = name == QLatin1String("question");
        QCOMPARE(shown, answered);
        QCOMPARE(prompt, answered ? QStringLiteral("替换吗？") : QString());
        QCOMPARE(answers.unused(), answered ? QStringList() : QStringList{name});
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
