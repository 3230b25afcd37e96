#pragma once

#include <QString>
#include <array>
#include <memory>

#include "core/forms/failures.h"
#include "core/forms/form.h"
#include "data/rowset.h"

namespace forms {
class FlexGrid;
class Label;
class Panel;
class PushButton;
class TabStrip;
class TextBox;
}  // namespace forms

namespace screens {

// The classes: every class in the grid on the left, and on the right one of three panels
// (add, modify, delete) chosen by the tab labels above them. Box 4p+i of panel p holds
// column i of class_Form.
class frmclai : public forms::Form {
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

  protected:
    void load() override;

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

    forms::TabStrip* tabs_;
    std::unique_ptr<data::RowSet> rs_;
    QString status_;
    QString statement_;
    // A grid click or a tab click sets boxes from code and so runs several lookups; they all
    // belong to the operator's one action, which shows at most one failure.
    forms::FailureNotice failures_;
};

}  // namespace screens
