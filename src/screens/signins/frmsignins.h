#pragma once

#include <QString>
#include <QStringList>

#include "support/screen.h"

class QMdiArea;

namespace forms {
class FlexGrid;
class Label;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

// The sign-in log: every attempt at the sign-in dialog, the newest first, narrowed by the
// name given and a range of days. For the administrator only; it only reads, and the grid's
// own menu exports or prints what it shows.
class frmsignins : public support::Screen {
    Q_OBJECT

  public:
    explicit frmsignins(QWidget* parent = nullptr);
    ~frmsignins() override;

    // Shows the log's window of the workspace, made when there is none, brought to the front
    // when there is; nothing, after telling why, when the operator's role may not read the log
    // or the database has no log.
    static frmsignins* Open(QMdiArea* workspace);

    forms::TextBox* nameBox = nullptr;
    forms::TextBox* fromBox = nullptr;  // first day, yyyy-mm-dd
    forms::TextBox* toBox = nullptr;    // last day
    forms::PushButton* queryButton = nullptr;
    forms::FlexGrid* grdSignins = nullptr;
    forms::Label* countLabel = nullptr;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void LoadSignIns();
};

}  // namespace screens
