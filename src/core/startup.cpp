#include "core/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

#include "core/forms/application.h"
#include "core/login/frmLogin.h"
#include "core/main/frmMain.h"
#include "core/pictures.h"
#include "core/setup/frmSetup.h"
#include "data/connection.h"

namespace core {

namespace {

// The login dialog; true when an operator signed in.
bool SignIn() {
    auto login = std::make_unique<frmLogin>();
    login->exec();  // returns when the dialog hides itself
    return login->OK;
}

}  // namespace

int RunApplication(const ScreenList& screens, const CommandList& commands) {
    forms::InstallProgramLook();
    QApplication::setWindowIcon(ApplicationIcon());

    const QString file = data::DatabaseFile();
    if (!QFileInfo::exists(file)) {
        frmSetup setup(file);
        setup.exec();
        if (!setup.OK) return 0;
    }

    int code = 0;
    while (SignIn()) {
        frmMain main(screens, commands);
        main.showMaximized();
        code = QApplication::exec();
        if (!main.SignedOut()) break;
    }
    data::SettleDatabase();
    return code;
}

}  // namespace core
