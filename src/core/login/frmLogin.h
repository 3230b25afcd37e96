#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "data/rowset.h"

namespace forms {
class ComboBox;
class Image;
class Label;
class PushButton;
class TextBox;
}  // namespace forms

namespace core {

// The sign-in dialog: a user name from the accounts, a password, three attempts.
class frmLogin : public QDialog {
    Q_OBJECT

  public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // True once a user name and password have matched.
    bool OK = false;
    qint16 AttemptCount = 0;

    forms::Image* Image1;
    forms::Image* Image2;
    forms::Image* Image3;
    forms::Label* Label1;
    std::array<forms::Label*, 2> lblLabels;
    forms::ComboBox* txtUserName;
    forms::TextBox* txtPassword;
    forms::PushButton* cmdOK;
    forms::PushButton* cmdCancel;

    // Every statement the dialog runs with values bound, as it runs them.
    static QStringList BoundStatements();

  private:
    void BuildControls();
    void ConnectHandlers();
    void Load();
    void OkAction();
    void StoreHashedPassword(const QString& userId, const QString& stored);
    // Writes the attempt to the sign-in log; a failure is told when `tellFailure`.
    void LogAttempt(bool signedIn, bool tellFailure);

    std::unique_ptr<data::RowSet> rs_;
    QString status_;
};

}  // namespace core
