#include "support/catalogue.h"

#include "base/text.h"
#include "forms/listbox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "support/fills.h"
#include "support/required.h"
#include "support/screen.h"

namespace screens::support {

CatalogueEditor::CatalogueEditor(Screen* screen, forms::ListBox* list, forms::TextBox* name,
                                 forms::TextBox* note, forms::PushButton* add,
                                 forms::PushButton* remove, const CatalogueTexts& texts)
    : QObject(screen), screen_(screen), list_(list), name_(name), note_(note), texts_(texts) {
    FitBox(name_, *texts_.name);
    FitBox(note_, *texts_.note);
    screen_->On(name_, &forms::TextBox::changed, [this] { ShowNote(); });
    screen_->On(add, &forms::PushButton::clicked, [this] { Add(); });
    screen_->On(remove, &forms::PushButton::clicked, [this] { Remove(); });
}

void CatalogueEditor::Reload() {
    std::unique_ptr<data::RowSet> rows = screen_->ReadRows(Text(texts_.all));
    FillList(list_, rows.get(), Text(texts_.name->name));
}

// A known name shows its note, which cannot be edited; a new name gets an empty note to type.
void CatalogueEditor::ShowNote() {
    std::unique_ptr<data::RowSet> rows =
        screen_->ReadRows(Text(texts_.byName), {base::TrimBlanks(name_->text())});
    const bool known = rows && !rows->AtEnd();
    note_->setText(known ? rows->Fields(Text(texts_.note->name)).Text() : QString());
    note_->setLocked(known);
    if (rows) rows->Close();
}

void CatalogueEditor::Add() {
    const QString name = base::TrimBlanks(name_->text());
    if (!AllEntered({Asked(*texts_.name, name_->text(), name_)})) return;
    switch (screen_->AddUnlessTaken(Text(texts_.byName), {name}, Text(texts_.table),
                                    {name, base::TrimBlanks(note_->text())})) {
        case AddOutcome::Failed:
            return;
        case AddOutcome::Taken:
            Warn(texts_.nameExists);
            name_->setFocus();
            return;
        case AddOutcome::Added:
            break;
    }
    name_->setText({});
    note_->setText({});
    Hint(texts_.added);
    Reload();
}

void CatalogueEditor::Remove() {
    // A name stored under blanks alone lists as an empty line; it counts as nothing chosen.
    const QString chosen = list_->text();
    if (chosen.isEmpty()) return;
    // The operator is told the name is gone only when it is; the list shows the table either
    // way.
    if (screen_->RunAction(Text(texts_.deleteByName), {base::TrimBlanks(chosen)}))
        Hint(texts_.deleted);
    Reload();
}

}  // namespace screens::support
