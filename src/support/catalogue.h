// A catalogue of names with a note each (the courses, the kinds of reward and penalty), kept
// from a list and two boxes: typing a name shows its note, the add button stores a new name
// with its note, the delete button removes the name chosen in the list. The editor gives the
// two boxes their columns' lengths and characters.
#pragma once

#include <QObject>

#include "shared/recordrules.h"

namespace forms {
class ListBox;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens::support {

class Screen;

struct CatalogueTexts {
    const char* table;  // the catalogue's table, its columns the name and the note
    // Their rules: the boxes' lengths and characters, and the words for a name left out.
    const shared::Column* name;
    const shared::Column* note;
    const char* all;     // every row, in table order
    const char* byName;  // the rows of one name
    const char* deleteByName;
    const char* nameExists;
    const char* added;
    const char* deleted;
};

class CatalogueEditor : public QObject {
    Q_OBJECT
  public:
    CatalogueEditor(Screen* screen, forms::ListBox* list, forms::TextBox* name,
                    forms::TextBox* note, forms::PushButton* add, forms::PushButton* remove,
                    const CatalogueTexts& texts);

    // Refills the list from the table.
    void Reload();

  private:
    void ShowNote();
    void Add();
    void Remove();

    Screen* screen_;
    forms::ListBox* list_;
    forms::TextBox* name_;
    forms::TextBox* note_;
    const CatalogueTexts& texts_;
};

}  // namespace screens::support
