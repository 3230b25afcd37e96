/*
 * Shows a modal OK box or, while a recorder is alive, hands the message and its would-be owner to
 * the newest recorder and returns at once. Both paths choose the owner through the same function,
 * so recorded owners match the real ones.
 */
#include "forms/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace forms {
namespace {

MessageRecorder* g_recorder = nullptr;

QWidget* Owner(QWidget* over) {
    if (over) return over->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

}  // namespace

MessageRecorder::MessageRecorder() : previous_(g_recorder) { g_recorder = this; }

// Recorders nest through previous_, so they must end in reverse order of creation.
MessageRecorder::~MessageRecorder() { g_recorder = previous_; }

void MsgBox(const QString& text, const QString& title, MsgIcon icon, QWidget* over) {
    QWidget* owner = Owner(over);
    if (g_recorder) {
        g_recorder->entries_.append({text, title, icon});
        g_recorder->owners_.append(owner);
        return;
    }
    const auto qtIcon = icon == MsgIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(qtIcon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace forms
