// The scores screen: examination scores by period, class, student and course.
#pragma once

#include <QString>
#include <array>

#include "support/screen.h"

class QProgressBar;

namespace forms {
class ComboBox;
class FlexGrid;
class Frame;
class Label;
class OptionButton;
class Panel;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

namespace support {
class ModeStrip;
}

// Four modes (add, query, modify, delete) chosen with the option buttons Option1(0..3); each
// mode has its panel Picture1(i), and all four panels lie on one place below the grid. The
// chosen option button is the screen's only record of its mode.
class frmscoi : public support::Screen {
    Q_OBJECT

  public:
    explicit frmscoi(QWidget* parent = nullptr);
    ~frmscoi() override;

    std::array<forms::OptionButton*, 4> Option1;
    forms::Frame* Frame1;
    forms::Label* Label4;
    QProgressBar* ProgressBar1;
    forms::Label* Label3;
    forms::FlexGrid* MSFlexGrid1;
    std::array<forms::Panel*, 4> Picture1;
    std::array<forms::Label*, 20> Label1;
    // Index 0 is the hidden row key, 1 the period, 2 the score.
    std::array<forms::TextBox*, 3> Text1;  // add
    std::array<forms::TextBox*, 3> Text2;  // query
    std::array<forms::TextBox*, 3> Text3;  // modify
    std::array<forms::TextBox*, 3> Text4;  // delete
    // Index 0 is the class, 1 the student, 2 the course.
    std::array<forms::ComboBox*, 3> Combo1;
    std::array<forms::ComboBox*, 3> Combo2;
    std::array<forms::ComboBox*, 3> Combo3;
    std::array<forms::ComboBox*, 3> Combo4;
    forms::PushButton* Command1;  // add
    forms::PushButton* Command2;  // cancel add
    forms::PushButton* Command3;  // query
    forms::PushButton* Command4;  // cancel query
    forms::PushButton* Command5;  // modify
    forms::PushButton* Command6;  // cancel modify
    forms::PushButton* Command7;  // delete
    forms::PushButton* Command8;  // cancel delete

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void BuildPanel(int panel, const std::array<int, 5>& labels,
                    std::array<forms::TextBox*, 3>& boxes, std::array<forms::ComboBox*, 3>& lists,
                    forms::PushButton*& action, const char* actionCaption,
                    forms::PushButton*& cancel);
    void ConnectHandlers();
    void SetUpGrid();

    // Mode switch and lists.
    void SwitchMode();
    void ReloadAddClasses(bool tellWhenNone);
    void ReloadQueryClasses();
    void PickAddClass();
    void PickQueryClass();
    void PickModifyClass();
    void FilterScoreKey(forms::TextBox* box, int keyAscii);
    // The five entries of an add or a modify panel, checked in order.
    bool ScoreEntered(const std::array<forms::TextBox*, 3>& boxes,
                      const std::array<forms::ComboBox*, 3>& lists);

    // Add.
    void AddScore();
    void CancelAdd();

    // Query.
    void QueryScores();
    void ResetQueryPanel();

    // Modify and delete.
    void ChooseGridRow();
    void ChooseRow(const QStringList& cells);
    void ModifyScore();
    void ShowScoreAsItStands(const QString& key);
    void DeleteScore();
    void EmptyModifyPanel();
    void EmptyDeletePanel();
    int GridRowOfKey(const QString& key) const;

    // The rows of a reading statement when there are any; nothing when it found none or
    // failed (and the failure has been told).
    std::unique_ptr<data::RowSet> ReadSome(const QString& statement,
                                           const QStringList& values = {});

    support::ModeStrip* modes_ = nullptr;
    // The score the panels show, as the grid click loaded it.
    support::LoadedRow loadedScore_;
};

}  // namespace screens
