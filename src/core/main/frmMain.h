#pragma once

#include <QMainWindow>
#include <QPointer>
#include <utility>
#include <vector>

#include "core/screenlist.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace forms {
class StatusBar;
}

namespace core {

class dColor;

// The main window: a multiple-document frame whose menu shows one management screen per
// item (one item per entry of the list, in its order), then the "数据" menu of the program's
// own commands and the "教务" menu of its score work, each when it has any, then the help item,
// with the welcome panel as the backdrop of its workspace.
class frmMain : public QMainWindow {
    Q_OBJECT

  public:
    explicit frmMain(ScreenList screens, CommandList commands = {}, CommandList teaching = {},
                     QWidget* parent = nullptr);

    forms::StatusBar* sbStatusBar;

    QMdiArea* Workspace() const { return workspace_; }
    dColor* WelcomePanel() const { return panel_; }
    QMdiSubWindow* WelcomeWindow() const { return panelWindow_; }
    // The open screen of a menu item, or null.
    QMdiSubWindow* OpenScreen(const QString& menuName) const;

    // The panel follows the frame's outer size: height minus 1100 and width minus 180 twips,
    // each only while the frame is larger than that.
    void FitWelcomePanel(double outerWidthTwips, double outerHeightTwips);

    // Closes every open screen, so that none goes on showing rows the file no longer holds
    // (after a restore, say).
    void CloseScreens();
    // Opens to the signed-in operator only the items the role may open; the others stand
    // disabled with the reason as their tooltip. Run as the window is made, after the roles
    // change, and whenever the operator comes to the menus (the window activated, the pointer
    // on the menu bar, a menu opened), so that a role changed at another desk shows there.
    // (Only a convenience: every write asks the access check itself.)
    void ApplyAccess();

    // Ends the session: the main window closes and the login dialog comes back.
    void SignOut();
    bool SignedOut() const { return signedOut_; }

  Q_SIGNALS:
    void signedOut();

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMenu();
    void BuildCommandMenu(const char* name, const char* caption, const CommandList& commands);
    void ShowScreen(size_t index);
    void ShowDatabaseState();

    // Every item with a gate, and the gate.
    std::vector<std::pair<QAction*, Gate>> gated_;
    ScreenList screens_;
    CommandList commands_;
    CommandList teaching_;
    bool signedOut_ = false;
    std::vector<QPointer<QMdiSubWindow>> open_;  // by the list's index; null while closed
    QMdiArea* workspace_;
    dColor* panel_;
    QMdiSubWindow* panelWindow_;
    // Beside the status bar's panel: which database the desk is on, and, while the last
    // statement could not reach it, that what the windows show is no real answer.
    QLabel* databaseName_;
    QLabel* databaseState_;
};

}  // namespace core
