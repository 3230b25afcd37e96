#pragma once

#include <QString>
#include <QStringList>

#include "support/screen.h"

class QMdiArea;

namespace forms {
class ComboBox;
class FlexGrid;
class Label;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

// The change history: the newest changes first, narrowed by a student number, a table, an
// operator and a range of days; each change takes one grid row per column of its table, the
// old and the new value side by side and the changed ones marked. It only reads: nothing in
// the program changes the history.
class frmhist : public support::Screen {
    Q_OBJECT

  public:
    explicit frmhist(QWidget* parent = nullptr);
    ~frmhist() override;

    // Shows the history window of the workspace, made when there is none, brought to the
    // front when there is; with a student number, narrowed to that student's changes.
    static frmhist* Open(QMdiArea* workspace);
    void ShowStudent(const QString& number);
    // Opens (or brings forward) the window in the workspace of `from` on the history of the
    // student `number`: where the personal record and the find lead (see support/links.h).
    static void ShowFrom(QWidget* from, const QString& number);

    forms::TextBox* studentBox = nullptr;
    forms::ComboBox* tableList = nullptr;  // the first item, empty, is every table
    forms::TextBox* operatorBox = nullptr;
    forms::TextBox* fromBox = nullptr;  // first day, yyyy-mm-dd
    forms::TextBox* toBox = nullptr;    // last day
    forms::PushButton* queryButton = nullptr;
    forms::FlexGrid* historyGrid = nullptr;
    forms::Label* countLabel = nullptr;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    // Once as the window opens: a history altered from outside is said to be so, where and
    // since when.
    void TellBrokenChain();
    void SetUpGrid();
    void LoadHistory();
};

}  // namespace screens
