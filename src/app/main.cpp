#include <QApplication>

#include "core/startup.h"
#include "screens.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillon"));
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    return core::RunApplication(app::Screens());
}
