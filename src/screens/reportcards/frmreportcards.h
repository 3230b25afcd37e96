// The report cards (成绩单) of a class for one period, or of one student of it: previewed and
// printed, or saved as one PDF file, a page or more a student in number order.
#pragma once

#include <QStringList>

#include "support/cardswindow.h"

class QMdiArea;

namespace screens {

class frmreportcards : public support::CardsWindow {
    Q_OBJECT

  public:
    explicit frmreportcards(QWidget* parent = nullptr);

    // Shows the window of the workspace, made when there is none.
    static frmreportcards* Open(QMdiArea* workspace);

    forms::ComboBox* cboPeriod;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;
    std::optional<forms::PaintedPages> Pages() override;
    support::CardHead StoredHead() const override;
    void StoreHead(const support::CardHead& head) override;
};

}  // namespace screens
