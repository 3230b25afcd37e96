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

int RunApplication(const ScreenList& screens) {
    forms::InstallProgramLook();
    QApplication::setWindowIcon(ApplicationIcon());

    const QString file = data::DatabaseFile();
    if (!QFileInfo::exists(file)) {
        frmSetup setup(file);
        setup.exec();
        if (!setup.OK) return 0;
    }

    auto login = std::make_unique<frmLogin>();
    login->exec();  // returns when the dialog hides itself
    if (!login->OK) return 0;
    login.reset();

    frmMain main(screens);
    main.showMaximized();
    const int code = QApplication::exec();
    data::SettleDatabase();
    return code;
}

}  // namespace core
