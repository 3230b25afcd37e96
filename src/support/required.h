// The check of an action's required entries, in the order the screen asks for them.
#pragma once

#include <QString>
#include <initializer_list>
#include <optional>

#include "shared/recordrules.h"
#include "support/screen.h"

class QWidget;

namespace forms {
class ComboBox;
class TextBox;
}  // namespace forms

namespace screens::support {

// One required entry: its text as typed (empty when nothing was entered), the message that
// says it is missing, where the focus goes, and the box's title.
struct Required {
    QString text;
    const char* message;
    QWidget* focus;
    const char* title = kHintTitle;
};

// The entry of a column of the records, left out as the column's rules say and told in its
// words; `typed` as its box or list holds it. For a column without a hint: the register tells
// a box left at its hint itself.
Required Asked(const shared::Column& column, const QString& typed, QWidget* focus);

// Gives a column's box its length and its characters, so that it takes what the column takes.
void FitBox(forms::TextBox* box, const shared::Column& column);

// Tells the first entry whose text is empty and puts the focus on its control; true when
// every entry is there.
bool AllEntered(std::initializer_list<Required> entries);

// Whether an item of the list is picked; when none is, the hint `missing` with the focus on
// the list.
bool Picked(forms::ComboBox* list, const char* missing);

// The days a first and a last day's box give (yyyy-mm-dd; empty where a box is empty), the
// last counted whole: `dayAfter` is the start of the day after it. Nothing, after the hint
// `badDate` with the focus on the box, when a box holds a text that is no date.
struct EnteredDays {
    QString from;
    QString dayAfter;
};
std::optional<EnteredDays> DaysEntered(forms::TextBox* fromBox, forms::TextBox* toBox,
                                       const char* badDate);

// A hint or warning box without an icon, as the screens show them.
void Hint(const char* message);
void Warn(const char* message);

}  // namespace screens::support
