#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "support/screen.h"

class QMdiArea;

namespace forms {
class ComboBox;
class FlexGrid;
class PushButton;
class TextBox;
}  // namespace forms

namespace screens {

// The operators' roles: every account of user_Form with its role and, for a teacher, the
// numbers of the classes given to it. The operator changes them row by row and saves them
// all at once, or none: never so that no administrator is left.
class frmroles : public support::Screen {
    Q_OBJECT

  public:
    explicit frmroles(QWidget* parent = nullptr);
    ~frmroles() override;

    // Shows the roles window of the workspace, made when there is none, brought to the front
    // when there is; nothing, after telling why, when the database has no roles' table.
    static frmroles* Open(QMdiArea* workspace);

    // The statements the window runs with values bound.
    static QStringList BoundStatements();

    forms::FlexGrid* grdRoles = nullptr;   // account, role, classes; row 0 the header
    forms::ComboBox* cboRole = nullptr;    // the chosen account's role
    forms::TextBox* txtClasses = nullptr;  // a teacher's class numbers, separated by commas
    forms::PushButton* cmdSave = nullptr;

  Q_SIGNALS:
    // The roles were saved: the main window's menus follow the signed-in operator's new role.
    void saved();

  protected:
    void loadScreen() override;

  private:
    struct Account {
        QString name;
        QString loadedRole;  // as read, in the window's words (no row: the administrator)
        QString loadedClasses;
        QString role;  // as the window now shows it
        QString classes;
        bool changed() const;
    };
    enum class Outcome { Saved, Changed, Failed };

    void BuildControls();
    void LoadRoles();
    void ShowAccount();
    void ChooseRole();
    void TypeClasses();
    void ShowRow(int row);
    void Save();
    // A check before anything is written: false when the operator has been told what to mend.
    bool CheckClasses(const QStringList& classNumbers);
    // The steps of the save's write; the accounts another desk changed meanwhile in
    // `changedElsewhere`.
    Outcome WriteRoles(QStringList& changedElsewhere);

    std::vector<Account> accounts_;  // by grid row - 1
    int shown_ = -1;                 // the account the boxes show, by index
    bool showing_ = false;           // the boxes are being set from code
};

}  // namespace screens
