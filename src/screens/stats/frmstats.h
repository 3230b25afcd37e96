// The score statistics of a period: per class and course, and per course over the chosen
// classes, with a chart of the chosen row's bands and one of the classes' averages.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "forms/printing.h"
#include "reports/statistics.h"
#include "support/screen.h"

class QChartView;
class QMdiArea;
class QSpinBox;

namespace forms {
class ComboBox;
class FlexGrid;
class PushButton;
}  // namespace forms

namespace screens {

class frmstats : public support::Screen {
    Q_OBJECT

  public:
    explicit frmstats(QWidget* parent = nullptr);
    ~frmstats() override;

    // Shows the statistics window of the workspace, made when there is none.
    static frmstats* Open(QMdiArea* workspace);

    forms::ComboBox* cboPeriod;
    forms::ComboBox* cboClass;   // the first item: every class
    forms::ComboBox* cboCourse;  // the first item: every course
    QSpinBox* spnPass;
    QSpinBox* spnExcellent;
    forms::PushButton* cmdQuery;
    forms::FlexGrid* grdStats;
    QChartView* chtBands;
    QChartView* chtAverages;
    forms::PushButton* cmdPrintCharts;
    forms::PushButton* cmdSavePng;
    forms::PushButton* cmdSavePdf;

    // The charts as they print, and as one picture.
    forms::PrintDocument ChartsDocument() const;
    QImage ChartsImage() const;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void FillLists();
    void Query();
    void ShowCharts(int gridRow);

    QStringList classNos_;  // by the index of cboClass; "" for every class
    QString period_;        // what the grid shows
    reports::Marks marks_;
    std::vector<reports::StatsRow> rows_;  // by grid row - 1
    int chartRow_ = 0;                     // the grid row the charts show, 0 for none
};

}  // namespace screens
