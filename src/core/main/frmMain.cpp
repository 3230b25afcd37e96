#include "core/main/frmMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "core/forms/backdrop.h"
#include "core/forms/form.h"
#include "core/forms/statusbar.h"
#include "core/forms/units.h"
#include "core/main/dColor.h"
#include "core/pictures.h"

namespace core {

namespace {

constexpr auto kCaption = "Quillon";
constexpr auto kStatusText = "Status";
constexpr quint32 kWorkspaceColour = 0x8000000C;
constexpr double kPanelHeightMargin = 1100;
constexpr double kPanelWidthMargin = 180;

struct MenuItem {
    const char* name;
    const char* caption;
};
constexpr MenuItem kMenu[] = {
    {"cusiMenu", "用户信息管理"}, {"claiMenu", "班级信息管理"}, {"stsiMenu", "学籍信息管理"},
    {"couiMenu", "课程信息管理"}, {"scoiMenu", "成绩信息管理"}, {"prpiMenu", "奖惩信息管理"},
    {"sumiMenu", "个人信息查询"}, {"help", "帮助"},
};

}  // namespace

frmMain::frmMain(ScreenList screens, QWidget* parent)
    : QMainWindow(parent), screens_(std::move(screens)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(ApplicationIcon());
    forms::SetTwipsGeometry(this, 1680, 2355, 11880, 7185);

    workspace_ = new QMdiArea(this);
    workspace_->setObjectName(QStringLiteral("Workspace"));
    workspace_->setBackground(forms::VbColor(kWorkspaceColour));
    setCentralWidget(workspace_);

    sbStatusBar = new forms::StatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setPanelText(QString::fromUtf8(kStatusText));
    setStatusBar(sbStatusBar);
    BuildMenu();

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

void frmMain::BuildMenu() {
    for (const MenuItem& item : kMenu) {
        QAction* action = menuBar()->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        const QString name = QLatin1String(item.name);
        connect(action, &QAction::triggered, this, [this, name] { ShowScreen(name); });
    }
}

QMdiSubWindow* frmMain::OpenScreen(const QString& menuName) const {
    return open_.value(menuName);
}

void frmMain::ShowScreen(const QString& menuName) {
    if (QMdiSubWindow* open = OpenScreen(menuName)) {
        open->showNormal();
        workspace_->setActiveSubWindow(open);
        open->raise();
        return;
    }
    for (const ScreenEntry& entry : screens_) {
        if (entry.menuName != menuName) continue;
        forms::Form* form = entry.create();
        open_[menuName] = forms::ShowMdiChild(workspace_, form, entry.leftTwips, entry.topTwips);
        forms::SendBackdropToBack();
        return;
    }
    // A menu item without a screen (such as the help item) does nothing.
}

void frmMain::FitWelcomePanel(double outerWidthTwips, double outerHeightTwips) {
    double width = panel_->WidthTwips();
    double height = panel_->HeightTwips();
    if (outerHeightTwips > kPanelHeightMargin) height = outerHeightTwips - kPanelHeightMargin;
    if (outerWidthTwips > kPanelWidthMargin) width = outerWidthTwips - kPanelWidthMargin;
    panel_->SetSizeTwips(width, height);
    panelWindow_->resize(panel_->size());
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitWelcomePanel(forms::PixelsToTwips(frameGeometry().width()),
                    forms::PixelsToTwips(frameGeometry().height()));
}

}  // namespace core
