// The student register: adding, querying, modifying and deleting the rows of student_Form.
#pragma once

#include <QString>
#include <QVariantList>
#include <array>

#include "support/screen.h"

class QProgressBar;

namespace forms {
class ComboBox;
class FlexGrid;
class Frame;
class Label;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

namespace support {
class ModeStrip;
}

// Four tabs (add, query, modify, delete) over one row of nine entry boxes that stand for the
// nine columns of student_Form, and a grid with the same nine columns. A box that shows its
// hint (the caption of the hidden Label2 of the same index) counts as empty.
class frmstsi : public support::Screen {
    Q_OBJECT

  public:
    explicit frmstsi(QWidget* parent = nullptr);
    ~frmstsi() override;

    static constexpr int kAddTab = 0;
    static constexpr int kQueryTab = 1;
    static constexpr int kModifyTab = 2;
    static constexpr int kDeleteTab = 3;

    std::array<forms::Label*, 4> Label1;  // the tabs
    std::array<forms::Label*, 9> Label2;  // hidden; their captions are the hints
    forms::Label* Label3;
    forms::Label* Label4;
    forms::Frame* Frame1;
    QProgressBar* ProgressBar1;
    forms::FlexGrid* MSFlexGrid1;
    std::array<forms::TextBox*, 9> Text1;
    forms::ComboBox* Combo1;
    forms::PushButton* Command1;
    forms::PushButton* Command2;
    forms::PushButton* Command3;
    forms::PushButton* Command4;
    forms::PushButton* Command5;
    support::ModeStrip* Tabs;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void ConnectHandlers();

    // Shared by every tab.
    void ResetEntryFields();
    void PrepareGrid();
    void TabSwitch(int index);
    void EnterBox(int index);
    void LeaveBox(int index);
    void SexToggle(int index);
    void ClassPickerClick();
    void Cancel();

    // Add (and the checks that modify runs too).
    bool EntryChecks();
    void AddStudent();
    QStringList EnteredRow() const;
    QVariantList EnteredStudent() const;

    // Query.
    bool CheckQueryDate(int index);
    void QueryStudents();

    // Modify and delete.
    void StudentLookup();
    void LoadGridRow();
    void ModifyStudent();
    void ShowStudentAsItStands();
    void DeleteStudent();
    int LastGridRowOf(const QString& number) const;

    bool IsHint(int index) const;
    QString Hint(int index) const;
    // The hints of boxes 4, 5 and 6: the query tab's, or those of the other tabs.
    void SetHints(bool query);
    void DisableQueryOnlyBoxes();
    void ShowBoxHeight(int index, bool open);
    void ShowOnly(forms::PushButton* button);
    void FocusBox(int index);
    bool OnTab(int index) const;

    // The student the boxes show, as the lookup or the grid click loaded it.
    support::LoadedRow loadedStudent_;
};

}  // namespace screens
