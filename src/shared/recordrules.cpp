/*
 * Applies a column's rules to one text at a time. Entered and Stored take the text as typed; the
 * length, character and form checks take what Stored returns, so trimming comes before them.
 */
#include "shared/recordrules.h"

#include "base/characters.h"
#include "base/text.h"
#include "shared/dates.h"

namespace shared {

using base::Text;

CharacterRule RuleOf(const Column& column) {
    return column.characters == Characters::Decimal ? &base::IsDecimalCharacter : nullptr;
}

bool Entered(const Column& column, const QString& typed) {
    if (typed.isEmpty()) return false;
    if (column.hint && typed == Text(column.hint)) return false;
    // Two blanks typed as a class_Form number count as an entry and are stored empty; for a
    // student's class, where blanksAreNone is set, they count as left out.
    return !column.blanksAreNone || !base::OnlyBlanks(typed);
}

QString Stored(const Column& column, const QString& typed) {
    return Entered(column, typed) ? base::TrimBlanks(typed) : QString();
}

QString MissingText(const Column& column) {
    if (!column.missing) return {};
    // For the student number this gives "请在此输入学生学号!".
    return column.hint ? Text(column.missing).arg(Text(column.hint)) : Text(column.missing);
}

bool ShowsEveryCharacter(const Column& column, QStringView text) {
    return base::HoldsNoHiddenCharacter(text, column.characters == Characters::Lines);
}

bool FitsLength(const Column& column, QStringView text) {
    // Counts UTF-16 units, so a character outside the basic plane takes two of the length.
    return column.length == 0 || text.size() <= column.length;
}

bool OfCharacters(const Column& column, QStringView text) {
    const CharacterRule rule = RuleOf(column);
    return !rule || base::EveryCharacter(text, rule);
}

bool OfForm(const Column& column, const QString& text) {
    switch (column.form) {
        case Form::Text:
            return true;
        case Form::Date:
            return IsDate(text);
        case Form::Sex:
            return text == Text(kMale) || text == Text(kFemale);
    }
    return true;
}

}  // namespace shared
