#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "core/forms/failures.h"
#include "core/forms/form.h"
#include "data/rowset.h"

namespace forms {
class FlexGrid;
class Label;
class ListBox;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

// Rewards and penalties: the catalogue of kinds (prize_Form) on the right, the awards given to
// one student (prize_Stud) on the left, and the two arrows that give and take back an award.
class frmprpi : public forms::Form {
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

  protected:
    void load() override;

  private:
    void BuildControls();
    void ConnectHandlers();

    void LoadPrizeKinds();
    void ShowStudentPrizes();
    void ReadStudentPrizes();
    void LookUpNote();
    void AddPrizeKind();
    void DeletePrizeKind();
    void GivePrize();
    void RemovePrize();
    void PaintArrows(int hovered);

    // Runs one handler; only the first failure of an operator's action is told, also when
    // the action raises further handlers from code.
    void Act(const std::function<void()>& body);
    bool AppendRow(const QString& statement, const QStringList& values);
    bool RunAction(const QString& statement, const QStringList& values);
    // A read whose failure counts as no rows; false when it failed.
    bool Read(const QString& statement, const QStringList& values);
    bool Found();

    std::unique_ptr<data::RowSet> rs_;
    QString status_;
    forms::FailureNotice failures_;
};

}  // namespace screens
