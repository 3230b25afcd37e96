// The one way the program asks the operator for a file, and the one way it runs a dialog of
// its own that asks a question: both answerable by tests without a real dialog on screen.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace forms {

// The kinds of file the program asks for. Each remembers the folder of its own last choice,
// so that choosing a backup to restore does not send the next import there.
enum class FileKind { Backup, Restore, Import, ImportReport, Export, Pdf };

enum class FileMode { Open, Save };

struct FileQuestion {
    FileMode mode = FileMode::Open;
    QString title;
    QString proposed;  // the file name a save dialog proposes
    QString filter;    // "描述 (*.a *.b);;..."
    QString suffix;    // added to a saved name that has none ("db")
    QString folder;    // where the dialog opens: filled in by AskForFile
    bool operator==(const FileQuestion&) const = default;
};

// A question for a file to read, and one for a file to write.
FileQuestion OpenQuestion(const QString& title, const QString& filter);
FileQuestion SaveQuestion(const QString& title, const QString& proposed, const QString& filter,
                          const QString& suffix = {});

// Where the dialog for `kind` opens: the folder of the last file of that kind, while it
// stands; at first (and when it is gone) `first` when given and standing, otherwise the
// user's documents folder (the home folder when there is none).
QString FileFolder(FileKind kind, const QString& first = {});

// Asks for a file of `kind` in the folder above. Returns the absolute path chosen (a saved
// name without a suffix gets `question.suffix`), or an empty text when the operator cancels.
// The chosen file's folder becomes the kind's folder.
QString AskForFile(QWidget* parent, FileKind kind, FileQuestion question,
                   const QString& firstFolder = {});

// Runs a dialog of the program's own modally; returns its result (QDialog::Accepted or
// QDialog::Rejected).
int ExecDialog(QDialog& dialog);

// Says that a dialog the program keeps up while it works (a progress dialog) is there: under
// a test's answers, the next answer, when it is named as the dialog, runs on it at once, as
// the operator's press would while the work goes on.
void WorkDialogShown(QDialog& dialog);

// For tests: while one is alive, AskForFile and ExecDialog show nothing modal. Each answers
// from the answers given before the action, in order, and keeps what it was asked. A file
// question without an answer, or of the other mode than the answer says, is cancelled; so is
// a dialog without an answer or under another name than the answer's.
class DialogAnswers {
  public:
    DialogAnswers();
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // The next file question: the operator opens `file`, saves as `file`, or cancels.
    void open(const QString& file);
    void save(const QString& file);
    void cancel();
    // The next dialog, named `name`: it is shown, then `answer` reads it and presses one of
    // its buttons; a dialog left open afterwards counts as cancelled.
    void answer(const QString& name, std::function<void(QDialog&)> answer);

    const QList<FileQuestion>& fileQuestions() const { return files_; }
    // The object names of the dialogs run and of the work dialogs answered, in order.
    const QStringList& dialogs() const { return dialogs_; }
    // The answers given and not yet used.
    QStringList unused() const;

  private:
    friend QString AskForFile(QWidget*, FileKind, FileQuestion, const QString&);
    friend int ExecDialog(QDialog&);
    friend void WorkDialogShown(QDialog&);

    struct FileAnswer {
        bool cancel = false;
        FileMode mode = FileMode::Open;
        QString file;
    };
    struct DialogAnswer {
        QString name;
        std::function<void(QDialog&)> answer;
    };

    QList<FileAnswer> fileAnswers_;
    QList<DialogAnswer> dialogAnswers_;
    QList<FileQuestion> files_;
    QStringList dialogs_;
    DialogAnswers* previous_;
};

}  // namespace forms
