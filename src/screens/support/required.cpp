/*
 * Shows entry-check messages, stopping at the first empty entry in the order given, so the user
 * deals with one at a time.
 */
#include "screens/support/required.h"

#include <QWidget>

#include "core/forms/messagebox.h"
#include "screens/support/text.h"

namespace screens::support {

bool AllEntered(std::initializer_list<Required> entries) {
    for (const Required& entry : entries) {
        // Blanks alone count as entered here; a caller that refuses them passes trimmed text.
        if (!entry.text.isEmpty()) continue;
        forms::MsgBox(Text(entry.message), Text(entry.title));
        entry.focus->setFocus();
        return false;
    }
    return true;
}

void Hint(const char* message) { forms::MsgBox(Text(message), Text(kHintTitle)); }

void Warn(const char* message) { forms::MsgBox(Text(message), Text(kWarningTitle)); }

}  // namespace screens::support
