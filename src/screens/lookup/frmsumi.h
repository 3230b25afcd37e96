#pragma once

#include <QString>
#include <array>
#include <memory>

#include "core/forms/form.h"
#include "data/rowset.h"

namespace forms {
class FlexGrid;
class Label;
class Panel;
class TextBox;
}  // namespace forms

namespace screens {

// Everything held about one student: the register entry, the rewards and penalties and the
// scores, looked up again on every change of the typed student number. It only reads.
class frmsumi : public forms::Form {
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

protected:
    void load() override;

private:
    void BuildControls();

    void LookUpStudent();
    void ShowRegisterEntry(const QString& number);
    void ShowPrizes(const QString& number);
    void ShowScores(const QString& number);
    void SetUpPrizeGrid();
    void SetUpScoreGrid();
    // Fills the grid with every row of rs_, column k into grid column k; true when there was
    // at least one row.
    bool FillGrid(forms::FlexGrid* grid);

    std::unique_ptr<data::RowSet> rs_;
    QString status_;
};

}  // namespace screens
