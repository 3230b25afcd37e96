// Starts the way the program starts, up to the login dialog on the screen, then ends. With
// --empty it shows an empty Qt window instead: the floor of any Qt program's start.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstring>

#include "core/login/frmLogin.h"
#include "core/pictures.h"
#include "forms/combobox.h"
#include "forms/units.h"
#include "support/school.h"

int main(int argc, char* argv[]) {
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    QApplication app(argc, argv);
    if (empty) {
        QWidget window;
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? 0 : 1;
    }
    bench::UseGeneratedSchool();
    forms::InstallFontSubstitutions();
    QApplication::setWindowIcon(core::ApplicationIcon());
    core::frmLogin login;
    login.show();
    // The start measured is the one that read the school's accounts into the dialog's list.
    if (login.txtUserName->count() < 1) return 1;
    return QTest::qWaitForWindowExposed(&login) ? 0 : 1;
}
