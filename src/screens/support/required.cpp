#include "screens/support/required.h"

#include <QWidget>

#include "core/forms/messagebox.h"

namespace screens::support {

bool AllEntered(std::initializer_list<Required> entries) {
    for (const Required& entry : entries) {
        if (!entry.text.isEmpty()) continue;
        forms::MsgBox(QString::fromUtf8(entry.message), QString::fromUtf8(entry.title));
        entry.focus->setFocus();
        return false;
    }
    return true;
}

void Hint(const char* message) {
    forms::MsgBox(QString::fromUtf8(message), QString::fromUtf8(kHintTitle));
}

void Warn(const char* message) {
    forms::MsgBox(QString::fromUtf8(message), QString::fromUtf8(kWarningTitle));
}

}  // namespace screens::support
