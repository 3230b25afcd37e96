#pragma once

#include <array>

#include "support/screen.h"

namespace forms {
class FlexGrid;
class Label;
class Panel;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

namespace support {
class ModeStrip;
}

// The classes: every class in the grid on the left, and on the right one of three panels
// (add, modify, delete) chosen by the tab labels above them. Box 4p+i of panel p holds
// column i of class_Form.
class frmclai : public support::Screen {
    Q_OBJECT

  public:
    explicit frmclai(QWidget* parent = nullptr);
    ~frmclai() override;

    forms::Label* Label1;
    forms::FlexGrid* MSFlexGrid1;
    std::array<forms::Label*, 3> Label2;
    std::array<forms::Panel*, 3> Picture1;
    std::array<forms::Label*, 12> Label3;
    std::array<forms::TextBox*, 12> Text1;
    forms::PushButton* Command1;
    forms::PushButton* Command2;
    forms::PushButton* Command3;
    forms::PushButton* Command4;
    forms::PushButton* Command5;
    forms::PushButton* Command6;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void BuildPanel(int p);
    void ConnectHandlers();

    void LoadClassGrid();
    void TabClicked();
    void GridClicked();
    void LookUpClassNumber(int index);
    void AddClass();
    void ModifyClass();
    void DeleteClass();
    void EmptyBoxes(int first, int last);
    QVariantList EnteredClass(int first) const;

    support::ModeStrip* tabs_;
    // The class the modify panel shows, as it was loaded by the lookup or the grid click.
    support::LoadedRow loadedClass_;
};

}  // namespace screens
