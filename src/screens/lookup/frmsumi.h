#pragma once

#include <QString>
#include <array>

#include "support/screen.h"

namespace forms {
class FlexGrid;
class Label;
class Panel;
class PrintDocument;
class TextBox;
}  // namespace forms

namespace screens {

// Everything held about one student: the register entry, the rewards and penalties and the
// scores, looked up again on every change of the typed student number. It only reads.
class frmsumi : public support::Screen {
    Q_OBJECT

  public:
    explicit frmsumi(QWidget* parent = nullptr);
    ~frmsumi() override;

    // Label1(0) captions the number; Label1(1) to Label1(6) sit in the register panel.
    std::array<forms::Label*, 7> Label1{};
    // Text1(0) is the student number; Text1(1) to Text1(6) show the register entry.
    std::array<forms::TextBox*, 7> Text1{};
    forms::Panel* Picture1 = nullptr;
    // Titles of the scores grid (0) and of the rewards grid (1).
    std::array<forms::Label*, 2> Label2{};
    forms::FlexGrid* MSFlexGrid1 = nullptr;  // rewards and penalties
    forms::FlexGrid* MSFlexGrid2 = nullptr;  // scores

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

    // The student's record as shown, for paper: the register entry, the scores table, the
    // rewards and penalties table. Printed from the panel's context menu and with Ctrl+P
    // while a register entry is shown.
    forms::PrintDocument PersonalRecord() const;
    void PrintPersonalRecord();

  protected:
    void loadScreen() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void BuildControls();

    void LookUpStudent();
    void ShowRegisterEntry(const QString& number);
    void ShowPrizes(const QString& number);
    void ShowScores(const QString& number);
    void SetUpPrizeGrid();
    void SetUpScoreGrid();
    // Shows the rows in the grid, or hides the grid and leaves it as set up when there are
    // none.
    void ShowRows(forms::FlexGrid* grid, data::RowSet* rows, void (frmsumi::*setUp)());
};

}  // namespace screens
