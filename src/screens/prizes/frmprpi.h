#pragma once

#include <array>

#include "support/screen.h"

namespace forms {
class FlexGrid;
class Label;
class ListBox;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

namespace support {
class CatalogueEditor;
}

// Rewards and penalties: the catalogue of kinds (prize_Form) on the right, the awards given to
// one student (prize_Stud) on the left, and the two arrows that give and take back an award.
class frmprpi : public support::Screen {
    Q_OBJECT

  public:
    explicit frmprpi(QWidget* parent = nullptr);
    ~frmprpi() override;

    std::array<forms::Label*, 3> Label7;  // the three frames
    forms::Label* Label1;
    forms::TextBox* Text2;                 // student number
    forms::FlexGrid* MSFlexGrid1;          // the student's rewards and penalties
    std::array<forms::Label*, 2> Label6;   // "<-添加", "X删除X"
    std::array<forms::TextBox*, 2> Text3;  // 0: the prepared row key (hidden), 1: the date
    forms::Label* Label3;
    forms::Label* Label2;
    forms::ListBox* List1;  // every kind of the catalogue
    forms::Label* Label4;
    std::array<forms::TextBox*, 2> Text1;  // 0: kind name, 1: its note
    forms::Label* Label5;
    forms::PushButton* Command1;
    forms::PushButton* Command2;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void ConnectHandlers();

    void ReadStudentPrizes();
    void GivePrize();
    void RemovePrize();
    void PaintArrows(int hovered);

    support::CatalogueEditor* catalogue_ = nullptr;
};

}  // namespace screens
