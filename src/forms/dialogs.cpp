/*
 * Asks the operator for files and runs the program's dialogs, either for real or from the answers
 * a living DialogAnswers holds. AskForFile picks the starting folder, gets a name, completes its
 * suffix and stores the folder for next time under a settings key per kind. ExecDialog and
 * WorkDialogShown match their answers by the dialog's object name. All three look at g_answers
 * first, which DialogAnswers objects set and restore like a stack, so they must be destroyed in
 * the reverse order of their creation.
 */
#include "forms/dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "base/settingsfile.h"

namespace forms {

namespace {

constexpr auto kFolderSetting = "Folders/%1";

// Not owned: the newest living DialogAnswers, or null when real dialogs are to be shown.
DialogAnswers* g_answers = nullptr;

// These names go into the settings keys and the file dialogs' object names. Changing one makes the
// program forget that kind's remembered folder.
QString KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Backup:
            return QStringLiteral("backup");
        case FileKind::Restore:
            return QStringLiteral("restore");
        case FileKind::Import:
            return QStringLiteral("import");
        case FileKind::ImportReport:
            return QStringLiteral("importReport");
        case FileKind::Export:
            return QStringLiteral("export");
        case FileKind::Pdf:
            return QStringLiteral("pdf");
    }
    return {};
}

QString FolderSetting(FileKind kind) {
    return QString::fromLatin1(kFolderSetting).arg(KindName(kind));
}

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can name a documents folder that does not exist, hence the check on disk before falling
    // back to home.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A name typed without a suffix gets the kind's, as the dialog's default suffix would give it.
QString WithSuffix(const QString& file, const FileQuestion& question) {
    // With suffix "db", a save as "marks" becomes "marks.db", while "marks.old" stays as typed
    // because it already has a suffix. An empty name must stay empty, since that is how a cancel
    // is passed on.
    if (file.isEmpty() || question.mode != FileMode::Save || question.suffix.isEmpty() ||
        !QFileInfo(file).suffix().isEmpty())
        return file;
    return file + u'.' + question.suffix;
}

// Qt's own dialog, not the desktop's: the same on every desktop, its buttons in Chinese.
QString RealFileDialog(QWidget* parent, FileKind kind, const FileQuestion& question) {
    QFileDialog dialog(parent, question.title, question.folder, question.filter);
    dialog.setObjectName(KindName(kind) + QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool save = question.mode == FileMode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !question.suffix.isEmpty()) dialog.setDefaultSuffix(question.suffix);
    if (!question.proposed.isEmpty()) dialog.selectFile(question.proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

FileQuestion OpenQuestion(const QString& title, const QString& filter) {
    FileQuestion question;
    question.mode = FileMode::Open;
    question.title = title;
    question.filter = filter;
    return question;
}

FileQuestion SaveQuestion(const QString& title, const QString& proposed, const QString& filter,
                          const QString& suffix) {
    FileQuestion question;
    question.mode = FileMode::Save;
    question.title = title;
    question.proposed = proposed;
    question.filter = filter;
    question.suffix = suffix;
    return question;
}

QString FileFolder(FileKind kind, const QString& first) {
    // The remembered folder may have been deleted or be on a drive no longer attached, so it is
    // used only while it is a folder on disk.
    const QString remembered = QSettings().value(FolderSetting(kind)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
    if (!first.isEmpty() && QFileInfo(first).isDir()) return first;
    return DocumentsFolder();
}

QString AskForFile(QWidget* parent, FileKind kind, FileQuestion question,
                   const QString& firstFolder) {
    // Replaces whatever folder the caller put in the question, and comes before the recording
    // below so that a test sees the folder too.
    question.folder = FileFolder(kind, firstFolder);
    QString file;
    if (g_answers) {
        g_answers->files_.append(question);
        if (!g_answers->fileAnswers_.isEmpty()) {
            // The answer is used up even when its mode does not fit: an open() answer met by a
            // save question cancels that question, and the next question gets the next answer.
            const DialogAnswers::FileAnswer answer = g_answers->fileAnswers_.takeFirst();
            if (!answer.cancel && answer.mode == question.mode) file = answer.file;
        }
    } else {
        file = RealFileDialog(parent, kind, question);
    }
    // Applied to scripted names as well as real ones, so a test gets the same path as the operator
    // would.
    file = WithSuffix(file, question);
    // A cancel leaves before the settings are touched, so the kind keeps its earlier folder.
    if (file.isEmpty()) return {};
    const QFileInfo chosen(file);
    QSettings settings;
    settings.setValue(FolderSetting(kind), chosen.absolutePath());
    base::SaveSettingsOwnerOnly(settings);
    return chosen.absoluteFilePath();
}

int ExecDialog(QDialog& dialog) {
    if (!g_answers) return dialog.exec();
    g_answers->dialogs_ << dialog.objectName();
    // Unlike a file answer, a dialog answer under another name stays in the list, where it waits
    // for its dialog and unused() can report it.
    if (g_answers->dialogAnswers_.isEmpty() ||
        g_answers->dialogAnswers_.first().name != dialog.objectName())
        return QDialog::Rejected;
    // Taken off the list before it runs, so a dialog opened from within the answer finds the
    // answer after this one.
    const DialogAnswers::DialogAnswer answer = g_answers->dialogAnswers_.takeFirst();
    // Shown, so that the answer reads and presses what the operator would see.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    answer.answer(dialog);
    // Pressing a button that ends the dialog hides it. One still visible was not answered, and is
    // reported as rejected whatever its result says.
    const bool answered = !dialog.isVisible();
    dialog.hide();
    return answered ? dialog.result() : int(QDialog::Rejected);
}

void WorkDialogShown(QDialog& dialog) {
    // A work dialog that is not next in line is passed over without being recorded, as it asks no
    // question that needs an answer.
    if (!g_answers || g_answers->dialogAnswers_.isEmpty() ||
        g_answers->dialogAnswers_.first().name != dialog.objectName())
        return;
    g_answers->dialogs_ << dialog.objectName();
    g_answers->dialogAnswers_.takeFirst().answer(dialog);
}

// Keeps the object that was active before, so that an inner one can stand in for it and the
// destructor can hand control back.
DialogAnswers::DialogAnswers() : previous_(g_answers) { g_answers = this; }

DialogAnswers::~DialogAnswers() { g_answers = previous_; }

void DialogAnswers::open(const QString& file) {
    fileAnswers_.append({false, FileMode::Open, file});
}

void DialogAnswers::save(const QString& file) {
    fileAnswers_.append({false, FileMode::Save, file});
}

// The mode is only a filler here, because AskForFile looks at the cancel flag first.
void DialogAnswers::cancel() { fileAnswers_.append({true, FileMode::Open, {}}); }

void DialogAnswers::answer(const QString& name, std::function<void(QDialog&)> answer) {
    dialogAnswers_.append({name, std::move(answer)});
}

// File answers come first and dialog names after them, whatever order they were given in:
// open("a.csv") is listed as "open a.csv", a dialog by its bare name.
QStringList DialogAnswers::unused() const {
    QStringList left;
    for (const FileAnswer& answer : fileAnswers_)
        left << (answer.cancel ? QStringLiteral("cancel")
                               : (answer.mode == FileMode::Open ? QStringLiteral("open ")
                                                                : QStringLiteral("save ")) +
                                     answer.file);
    for (const DialogAnswer& answer : dialogAnswers_) left << answer.name;
    return left;
}

}  // namespace forms
