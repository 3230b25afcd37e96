#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "imports/importer.h"
#include "imports/kinds.h"
#include "support/screen.h"

class QCheckBox;
class QMdiArea;

namespace forms {
class ComboBox;
class FlexGrid;
class Label;
class OptionButton;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

// The import window of the data menu: the operator chooses a file, sees its first rows and
// the character set it is read in (and may change it), says which of the file's columns holds
// what (the window guesses from the header row, and remembers the operator's choice per kind),
// chooses what a row whose key exists does, and runs a dry run, which lists every refused row
// with its line and reason. Only after a dry run of the same choices does the import itself
// run: a snapshot, then one transaction, with a progress dialog whose cancel rolls it back.
class frmimport : public support::Screen {
    Q_OBJECT

  public:
    // `kinds`: what the window imports; with two (classes and courses) the operator picks.
    explicit frmimport(std::vector<imports::Kind> kinds, QWidget* parent = nullptr);
    ~frmimport() override;

    // Shows the workspace's import window for these kinds, made when there is none.
    static frmimport* Open(QMdiArea* workspace, std::vector<imports::Kind> kinds);

    // Reads `file` as the file to import (what the file dialog's choice does).
    void UseFile(const QString& file);

    forms::TextBox* fileBox = nullptr;
    forms::PushButton* chooseButton = nullptr;
    forms::ComboBox* encodingList = nullptr;
    forms::ComboBox* kindList = nullptr;
    forms::FlexGrid* previewGrid = nullptr;
    std::array<forms::Label*, 9> fieldLabels{};
    std::array<forms::ComboBox*, 9> mapLists{};  // item 0: no column; item c+1: column c
    forms::OptionButton* skipOption = nullptr;
    forms::OptionButton* updateOption = nullptr;
    QCheckBox* skipRefusedBox = nullptr;
    forms::PushButton* dryRunButton = nullptr;
    forms::PushButton* importButton = nullptr;
    forms::PushButton* exportButton = nullptr;
    forms::Label* countsLabel = nullptr;
    forms::FlexGrid* reportGrid = nullptr;

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    imports::Kind CurrentKind() const;
    void ShowKind();
    void LoadPreview();
    void FillMapping();
    imports::Options ChosenOptions() const;
    void ChoicesChanged();
    void Run(bool dryRun);
    void ShowReport(const imports::Report& report);
    // Empties the report and its counts; true when one was shown.
    bool ClearReport();
    void RememberMapping() const;
    void ExportReport();

    std::vector<imports::Kind> kinds_;
    QString file_;
    QList<QStringList> firstRows_;
    imports::Report report_;
    bool reportShown_ = false;
    bool filling_ = false;  // the window sets its own lists: no choice of the operator's
};

}  // namespace screens
