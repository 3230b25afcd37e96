#pragma once

#include <QString>
#include <array>
#include <memory>

#include "core/forms/failures.h"
#include "core/forms/form.h"
#include "data/rowset.h"

namespace forms {
class Label;
class ListBox;
class Panel;
class PushButton;
class TabStrip;
class TextBox;
}  // namespace forms

namespace screens {

// The operator accounts: every user name in the list on the left, and on the right one of
// three panels (add an account, change a password, delete an account) chosen by the tab
// labels above them.
class frmcusi : public forms::Form {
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

  protected:
    void load() override;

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
    // Reads the accounts named `name` and tells whether one of them takes `password`.
    bool PasswordMatches(const QString& name, const QString& password, bool& readFailed);

    forms::TabStrip* tabs_;
    std::unique_ptr<data::RowSet> rs_;
    QString status_;
    // Each handler is one operator action, which shows at most one failure.
    forms::FailureNotice failures_;
};

}  // namespace screens
