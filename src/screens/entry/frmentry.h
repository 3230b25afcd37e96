// The whole-class score entry: one period, one class and one course picked once, then the
// marks typed down a column as they stand on the teacher's sheet.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "support/screen.h"

class QComboBox;
class QMdiArea;

namespace forms {
class ComboBox;
class FlexGrid;
class Label;
class PushButton;
}  // namespace forms

namespace screens {

// The grid lists every student of the class with the stored score of the period and the
// course; only the score column takes typing. Nothing is written until "保存", which writes
// every changed row in one transaction, or none of them.
class frmentry : public support::Screen {
    Q_OBJECT

  public:
    explicit frmentry(QWidget* parent = nullptr);
    ~frmentry() override;

    // Shows the entry window of the workspace, made when there is none.
    static frmentry* Open(QMdiArea* workspace);

    QComboBox* cboPeriod;  // the periods that stand, and free text for a new one
    forms::ComboBox* cboClass;
    forms::ComboBox* cboCourse;
    forms::PushButton* cmdLoad;
    forms::FlexGrid* grdScores;
    forms::Label* lblStatus;
    forms::PushButton* cmdSave;
    forms::PushButton* cmdRevert;

    // The grid's columns.
    enum Column { KeyCol, NumberCol, NameCol, ScoreCol, MarkCol, LoadedCol, ColCount };

    // How many rows hold a value that differs from the one loaded.
    int UnsavedRows() const { return unsaved_; }

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // What the grid was loaded for: the rows are written back to this, whatever the lists
    // show meanwhile.
    struct Choice {
        QString period;
        QString classNo;
        QString course;
    };
    // What one row counts for below the grid.
    struct RowState {
        bool entered = false;
        bool numeric = false;
        bool changed = false;
        const char* fault = nullptr;
        double value = 0;
    };

    void BuildControls();
    void SetUpGrid();
    void FillPeriods();
    void FillClasses();
    void PickClass();
    void PickCourse();
    bool MayDropUnsaved();
    // Whether the list's new pick stands; when the operator keeps the unsaved marks instead,
    // the list goes back to `former`.
    bool KeepPick(forms::ComboBox* list, int& former);
    void ClearGrid();
    void LoadScores();
    void Reload();
    void SaveScores();

    RowState Judge(int row, const QString& text) const;
    void Account(int row, const RowState& state, int sign);
    void CellEdited(int row);
    void CellTyping(int row, const QString& text);
    void ShowStatus(int typingRow = 0, const QString& typed = {});

    QStringList classNos_;  // by the index of cboClass
    int classIndex_ = -1;   // the class and course picked before the last pick
    int courseIndex_ = -1;
    bool restoringPick_ = false;

    bool loaded_ = false;
    Choice choice_;
    std::vector<RowState> rows_;  // by grid row; [0] stands for the header
    int unsaved_ = 0;
    int entered_ = 0;
    int numeric_ = 0;
    double sum_ = 0;
    int faults_ = 0;
};

}  // namespace screens
