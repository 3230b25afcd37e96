#pragma once

#include <QDialog>
#include <array>

namespace forms {
class Image;
class Label;
class PushButton;
class TextBox;
}  // namespace forms

namespace core {

// The first-run dialog: when there is no database file yet it asks for the first operator's
// name and password (twice) and makes the database, as quillon-admin init does.
class frmSetup : public QDialog {
    Q_OBJECT

  public:
    explicit frmSetup(QString databaseFile, QWidget* parent = nullptr);

    // True once the database file was made.
    bool OK = false;

    forms::Image* Image3;
    forms::Label* Label1;
    std::array<forms::Label*, 3> lblLabels;
    std::array<forms::TextBox*, 3> Text1;  // user name, password, password again
    forms::PushButton* cmdOK;
    forms::PushButton* cmdCancel;

    // Cancel, Esc and the window's close button: no database, OK false.
    void reject() override;

  private:
    void BuildControls();
    void ConnectHandlers();
    void OkAction();

    QString databaseFile_;
};

}  // namespace core
