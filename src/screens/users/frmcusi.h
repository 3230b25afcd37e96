#pragma once

#include <QString>
#include <array>
#include <optional>

#include "support/screen.h"

namespace forms {
class Label;
class ListBox;
class Panel;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

namespace support {
class ModeStrip;
}

// The operator accounts: every user name in the list on the left, and on the right one of
// three panels (add an account, change a password, delete an account) chosen by the tab
// labels above them.
class frmcusi : public support::Screen {
    Q_OBJECT

  public:
    explicit frmcusi(QWidget* parent = nullptr);
    ~frmcusi() override;

    forms::Label* Label1;
    forms::ListBox* List1;
    std::array<forms::Label*, 3> Label2;
    std::array<forms::Panel*, 3> Picture1;
    std::array<forms::Label*, 9> Label3;
    std::array<forms::TextBox*, 9> Text1;
    forms::PushButton* Command1;
    forms::PushButton* Command2;
    forms::PushButton* Command3;
    forms::PushButton* Command4;
    forms::PushButton* Command5;
    forms::PushButton* Command6;

    // Every statement the window runs with values bound, as it runs them.
    static QStringList BoundStatements();

  protected:
    void loadScreen() override;

  private:
    void BuildControls();
    void BuildPanel(int p, int firstBox, int boxCount, const char* const* captions);
    void ConnectHandlers();

    void LoadUserList();
    void ListClicked();
    void AddUser();
    void ChangePassword();
    void DeleteUser();
    void EmptyBoxes(int first, int last);
    // Removes the role of `name` once no account of the name stands; inside the write that
    // removes the account (or adds one under a name no account holds).
    bool ForgetRole(const QString& name);
    // Whether the account named exactly `name` takes `password`; nothing when it could not
    // be read.
    // `matched`, when given, gets the stored password of the first account that took it.
    std::optional<bool> PasswordMatches(const QString& name, const QString& password,
                                        support::LoadedRow* matched = nullptr);
    void PickAccount();
    // The stored form of a new password, or nothing (and the operator told) when none could
    // be made.
    std::optional<QString> StoredPassword(const QString& password);

    support::ModeStrip* tabs_;
    // The stored password of the account picked for a change; nothing when it could not be
    // read at the pick.
    std::optional<support::LoadedRow> pickedAccount_;
};

}  // namespace screens
