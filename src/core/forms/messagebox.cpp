/*
 * Shows a modal box, or hands the message to the newest living MessageRecorder. Recorders are
 * chained through previous_, so they must be destroyed in reverse order of creation.
 */
#include "core/forms/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace forms {
namespace {

MessageRecorder* g_recorder = nullptr;

}  // namespace

MessageRecorder::MessageRecorder() : previous_(g_recorder) { g_recorder = this; }

MessageRecorder::~MessageRecorder() { g_recorder = previous_; }

void MsgBox(const QString& text, const QString& title, MsgIcon icon) {
    if (g_recorder) {
        g_recorder->entries_.append({text, title, icon});
        return;
    }
    const auto qtIcon = icon == MsgIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(qtIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace forms
