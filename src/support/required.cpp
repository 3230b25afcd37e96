/*
 * Checks an action's entries and stops at the first fault with a message box and the focus on the
 * control concerned. Asked applies a column's rules and leaves the text empty when nothing counts
 * as entered, which is what AllEntered looks for. Hint and Warn differ only in their title.
 */
#include "support/required.h"

#include <QDate>
#include <QWidget>

#include "base/text.h"
#include "forms/combobox.h"
#include "forms/messagebox.h"
#include "forms/textbox.h"
#include "shared/dates.h"

namespace screens::support {

using base::Text;

Required Asked(const shared::Column& column, const QString& typed, QWidget* focus) {
    return {shared::Entered(column, typed) ? typed : QString(), column.missing, focus};
}

void FitBox(forms::TextBox* box, const shared::Column& column) {
    box->setMaxLength(column.length);
    box->setCharacterRule(shared::RuleOf(column));
}

std::optional<EnteredDays> DaysEntered(forms::TextBox* fromBox, forms::TextBox* toBox,
                                       const char* badDate) {
    // Both boxes are checked before either is converted, so the day arithmetic below works on
    // texts that passed IsDate.
    for (forms::TextBox* box : {fromBox, toBox}) {
        const QString day = base::TrimBlanks(box->text());
        if (!day.isEmpty() && !shared::IsDate(day)) {
            Hint(badDate);
            box->setFocus();
            return std::nullopt;
        }
    }
    const QString to = base::TrimBlanks(toBox->text());
    const QString format = QStringLiteral("yyyy-MM-dd");
    // A last day of 2024-01-31 gives a dayAfter of 2024-02-01, which callers must treat as an
    // excluded bound.
    return EnteredDays{
        shared::FormatDate(base::TrimBlanks(fromBox->text())),
        to.isEmpty()
            ? QString()
            : QDate::fromString(shared::FormatDate(to), format).addDays(1).toString(format)};
}

bool AllEntered(std::initializer_list<Required> entries) {
    for (const Required& entry : entries) {
        if (!entry.text.isEmpty()) continue;
        forms::MsgBox(Text(entry.message), Text(entry.title));
        entry.focus->setFocus();
        return false;
    }
    return true;
}

bool Picked(forms::ComboBox* list, const char* missing) {
    // Index 0 is the first item and counts as picked; a negative index means none is.
    if (list->listIndex() >= 0) return true;
    Hint(missing);
    list->setFocus();
    return false;
}

void Hint(const char* message) { forms::MsgBox(Text(message), Text(kHintTitle)); }

void Warn(const char* message) { forms::MsgBox(Text(message), Text(kWarningTitle)); }

}  // namespace screens::support
