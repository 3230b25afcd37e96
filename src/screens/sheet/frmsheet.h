// The score sheet of a class for one period: students down, the class's courses across,
// then the total, the average, the missing courses and the ranks in the class and the grade.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "forms/printing.h"
#include "reports/sheet.h"
#include "support/screen.h"

class QMdiArea;

namespace forms {
class ComboBox;
class FlexGrid;
class Label;
class PushButton;
}  // namespace forms

namespace screens {

class frmsheet : public support::Screen {
    Q_OBJECT

  public:
    explicit frmsheet(QWidget* parent = nullptr);
    ~frmsheet() override;

    // Shows the sheet window of the workspace, made when there is none.
    static frmsheet* Open(QMdiArea* workspace);

    forms::ComboBox* cboPeriod;
    forms::ComboBox* cboClass;
    forms::PushButton* cmdQuery;
    forms::PushButton* cmdPrint;
    forms::FlexGrid* grdSheet;
    forms::Label* lblGrade;

    // The order of the rows: by student number, or by the rank in the class.
    enum class Order { Number, Rank };
    Order RowOrder() const { return order_; }

    // The sheet as it prints: landscape, the period, the class and the date atop every page.
    forms::PrintDocument SheetDocument() const;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void FillLists();
    void Query();
    void ShowRows();
    void HeaderClicked(int col);

    QStringList classNos_;  // by the index of cboClass
    reports::SheetChoice choice_;
    std::optional<reports::Sheet> sheet_;
    Order order_ = Order::Number;
};

}  // namespace screens
