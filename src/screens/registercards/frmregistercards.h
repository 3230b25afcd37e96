// The register cards (学籍卡) of a class, or of one student: every column of the register,
// every period's marks and every reward and penalty, previewed and printed or saved as PDF.
#pragma once

#include <QStringList>

#include "support/cardswindow.h"

class QMdiArea;

namespace screens {

class frmregistercards : public support::CardsWindow {
    Q_OBJECT

  public:
    explicit frmregistercards(QWidget* parent = nullptr);

    // Shows the window of the workspace, made when there is none.
    static frmregistercards* Open(QMdiArea* workspace);

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;
    std::optional<forms::PaintedPages> Pages() override;
    support::CardHead StoredHead() const override;
    void StoreHead(const support::CardHead& head) override;
};

}  // namespace screens
