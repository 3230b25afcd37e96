#include "core/main/frmMain.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolTip>

#include "base/text.h"
#include "core/guide.h"
#include "core/main/dColor.h"
#include "core/pictures.h"
#include "data/database.h"
#include "data/runquery.h"
#include "forms/backdrop.h"
#include "forms/form.h"
#include "forms/palette.h"
#include "forms/statusbar.h"
#include "forms/units.h"
#include "shared/access.h"
#include "shared/session.h"

namespace core {

namespace {

constexpr auto kCaption = "Quillon";
constexpr auto kStatusText = "Status";
constexpr double kPanelHeightMargin = 1100;
constexpr double kPanelWidthMargin = 180;

// The main window's own last item; the screens' items come before it from the list.
constexpr auto kHelpName = "help";
constexpr auto kHelpCaption = "帮助";
// The menu of the program's own commands, just before the help item.
constexpr auto kDataMenuName = "dataMenu";
constexpr auto kDataMenuCaption = "数据";
// Which database the desk is on, and the line shown while it cannot be reached.
constexpr auto kDatabaseFile = "数据库文件: %1";
constexpr auto kDatabaseServer = "数据库服务器: %1";
constexpr auto kOutOfReach = "无法访问数据库，窗口中显示的不是实际记录";
// The menu of the program's own score work, after the data menu.
constexpr auto kTeachMenuName = "teachMenu";
constexpr auto kTeachMenuCaption = "教务";

}  // namespace

frmMain::frmMain(ScreenList screens, CommandList commands, CommandList teaching, QWidget* parent)
    : QMainWindow(parent),
      screens_(std::move(screens)),
      commands_(std::move(commands)),
      teaching_(std::move(teaching)),
      open_(screens_.size()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(base::Text(kCaption));
    setWindowIcon(ApplicationIcon());
    forms::SetTwipsGeometry(this, 1680, 2355, 11880, 7185);

    workspace_ = new QMdiArea(this);
    workspace_->setObjectName(QStringLiteral("Workspace"));
    workspace_->setBackground(forms::LayoutColor(forms::kWorkspace));
    setCentralWidget(workspace_);

    sbStatusBar = new forms::StatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setPanelText(base::Text(kStatusText));
    setStatusBar(sbStatusBar);
    databaseState_ = new QLabel(base::Text(kOutOfReach), sbStatusBar);
    databaseState_->setObjectName(QStringLiteral("databaseState"));
    databaseState_->setStyleSheet(QStringLiteral("color: #c00000"));
    databaseName_ = new QLabel((data::CurrentDatabase().HasFile() ? base::Text(kDatabaseFile)
                                                                  : base::Text(kDatabaseServer))
                                   .arg(data::CurrentDatabase().ShownName()),
                               sbStatusBar);
    databaseName_->setObjectName(QStringLiteral("databaseName"));
    sbStatusBar->addPermanentWidget(databaseState_);
    sbStatusBar->addPermanentWidget(databaseName_);
    ShowDatabaseState();
    data::OnReachChanged([window = QPointer<frmMain>(this)] {
        if (window) window->ShowDatabaseState();
    });
    BuildMenu();
    ApplyAccess();

    // Loading shows the welcome panel at the workspace's top left corner.
    panel_ = new dColor;
    panelWindow_ = workspace_->addSubWindow(panel_, Qt::FramelessWindowHint | Qt::SubWindow);
    panelWindow_->setObjectName(QStringLiteral("dColorWindow"));
    panelWindow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    panelWindow_->setFocusPolicy(Qt::NoFocus);
    panelWindow_->move(0, 0);
    panelWindow_->show();
    forms::SetBackdrop(panelWindow_);
}

void frmMain::ShowDatabaseState() { databaseState_->setVisible(data::DatabaseOutOfReach()); }

void frmMain::BuildMenu() {
    for (size_t index = 0; index < screens_.size(); ++index) {
        QAction* action = menuBar()->addAction(screens_[index].caption);
        action->setObjectName(screens_[index].menuName);
        connect(action, &QAction::triggered, this, [this, index] { ShowScreen(index); });
        if (screens_[index].gate) gated_.emplace_back(action, screens_[index].gate);
    }
    BuildCommandMenu(kDataMenuName, kDataMenuCaption, commands_);
    BuildCommandMenu(kTeachMenuName, kTeachMenuCaption, teaching_);
    // The help item has no window of its own: it does nothing. The guide is F1's, from
    // anywhere in the main window and its screens.
    menuBar()->addAction(base::Text(kHelpCaption))->setObjectName(base::Text(kHelpName));
    auto* guide = new QShortcut(QKeySequence(Qt::Key_F1), this);
    guide->setObjectName(QStringLiteral("guideShortcut"));
    connect(guide, &QShortcut::activated, this, [this] { ShowGuide(this); });
}

void frmMain::BuildCommandMenu(const char* name, const char* caption, const CommandList& commands) {
    if (commands.empty()) return;
    QMenu* menu = menuBar()->addMenu(base::Text(caption));
    menu->setObjectName(base::Text(name));
    menu->menuAction()->setObjectName(base::Text(name));
    // A disabled item says why in its tooltip.
    menu->setToolTipsVisible(true);
    // Its items as the operator's role now stands, which another desk may have changed.
    connect(menu, &QMenu::aboutToShow, this, &frmMain::ApplyAccess);
    // The list is a member that lives as long as the window and never changes.
    for (const CommandEntry& command : commands) {
        QAction* action = menu->addAction(command.caption);
        action->setObjectName(command.menuName);
        action->setShortcut(command.shortcut);
        connect(action, &QAction::triggered, this, [this, &command] {
            if (command.run) command.run(*this);
        });
        if (command.gate) gated_.emplace_back(action, command.gate);
    }
}

void frmMain::ApplyAccess() {
    if (gated_.empty()) return;
    // The menu bar shows no tooltips of its own (its menus do): see eventFilter.
    menuBar()->installEventFilter(this);
    shared::Access access;
    QString status;
    // Asked again whenever the operator comes to the menus (the window activated, the pointer
    // on the menu bar, a menu opened), so that a role another desk changed shows there without
    // a new sign-in: one lookup of the operator's row.
    // Unread, the roles close nothing here: the check that every write asks still decides,
    // and tells the operator why it refuses.
    if (!shared::AccessOf(shared::CurrentUser(), access, status)) access = shared::Access{};
    for (const auto& [action, gate] : gated_) {
        const QString closed = gate(access);
        action->setEnabled(closed.isEmpty());
        action->setToolTip(closed);  // empty: the item's own text again
    }
}

void frmMain::CloseScreens() {
    for (QPointer<QMdiSubWindow>& open : open_) {
        if (open) open->close();  // a screen's window deletes itself on close
        open = nullptr;
    }
    // The windows of the program's own commands (the change history) stand outside the list.
    for (QMdiSubWindow* window : workspace_->subWindowList())
        if (window != panelWindow_) window->close();
}

void frmMain::SignOut() {
    CloseScreens();
    signedOut_ = true;
    Q_EMIT signedOut();
    close();
}

QMdiSubWindow* frmMain::OpenScreen(const QString& menuName) const {
    for (size_t index = 0; index < screens_.size(); ++index)
        if (screens_[index].menuName == menuName) return open_[index];
    return nullptr;
}

void frmMain::ShowScreen(size_t index) {
    if (QMdiSubWindow* open = open_[index]) {
        open->showNormal();
        workspace_->setActiveSubWindow(open);
        open->raise();
        return;
    }
    const ScreenEntry& entry = screens_[index];
    if (!entry.create) return;
    forms::Form* form = entry.create();
    open_[index] = forms::ShowMdiChild(workspace_, form, entry.leftTwips, entry.topTwips);
    forms::SendBackdropToBack();
}

void frmMain::FitWelcomePanel(double outerWidthTwips, double outerHeightTwips) {
    double width = panel_->WidthTwips();
    double height = panel_->HeightTwips();
    if (outerHeightTwips > kPanelHeightMargin) height = outerHeightTwips - kPanelHeightMargin;
    if (outerWidthTwips > kPanelWidthMargin) width = outerWidthTwips - kPanelWidthMargin;
    panel_->SetSizeTwips(width, height);
    panelWindow_->resize(panel_->size());
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // The pointer on its way to an item of the bar: the items as the role now stands.
    if (watched == menuBar() && event->type() == QEvent::Enter) ApplyAccess();
    if (watched == menuBar() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QAction* action = menuBar()->actionAt(help->pos());
        if (action && !action->isEnabled() && !action->toolTip().isEmpty()) {
            QToolTip::showText(help->globalPos(), action->toolTip(), menuBar(),
                               menuBar()->actionGeometry(action));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Back from another window or program: another desk may have changed the role meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ApplyAccess();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitWelcomePanel(forms::PixelsToTwips(frameGeometry().width()),
                    forms::PixelsToTwips(frameGeometry().height()));
}

}  // namespace core
