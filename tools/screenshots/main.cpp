// Renders the program's windows on the offscreen platform into docs/screenshots/, one PNG per
// window, from a small sample database.

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "base/text.h"
#include "core/login/frmLogin.h"
#include "core/main/dColor.h"
#include "core/main/frmMain.h"
#include "data/history.h"
#include "fixture/gui.h"
#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/printing.h"
#include "menu/commands.h"
#include "menu/screens.h"
#include "screenshots/scenes.h"

namespace {

bool Save(QWidget* window, const QString& folder, const QString& name) {
    QApplication::processEvents();
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = window->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

constexpr auto kLoginPicture = "frmLogin";
constexpr auto kSchoolFolder = "/quillon-screenshots";

// The names of every picture a run makes, one per line: what the guide and the README may show.
int ListPictures() {
    std::printf("%s\n", kLoginPicture);
    for (const screenshots::Scene& scene : screenshots::AllScenes())
        std::printf("%s\n", qPrintable(scene.name));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argument == QLatin1String("--list")) return ListPictures();
    const QString folder = argument.isEmpty() ? QStringLiteral("docs/screenshots") : argument;
    QDir().mkpath(folder);
    forms::InstallProgramLook();

    // The same folder and the same clock on every run: a picture that shows the database's
    // path or a change's time comes out byte for byte as before, so only a real change of a
    // window changes its picture.
    fixture::TempDatabase db(QDir::tempPath() + QLatin1String(kSchoolFolder));
    const QDateTime sampleNow(QDate(2006, 12, 21), QTime(14, 30, 52));
    data::SetHistoryClock([sampleNow] { return sampleNow; });
    const forms::FixedToday today(sampleNow.date());
    screenshots::FillSampleSchool(db);
    forms::MessageRecorder quiet;  // no message box may stop the run
    bool ok = true;

    {
        core::frmLogin login;
        login.show();
        ok &= Save(&login, folder, base::Text(kLoginPicture));
    }

    core::frmMain main(menu::Screens(), menu::DataCommands(), menu::TeachCommands());
    main.resize(1024, 768);
    main.show();
    for (int i = 0; i < 30; ++i) main.WelcomePanel()->Tick();  // the banner well inside
    for (const screenshots::Scene& scene : screenshots::AllScenes()) {
        QWidget* window = scene.prepare(db, main);
        fixture::Settle();
        ok &= Save(window, folder, scene.name);
    }
    return ok ? 0 : 1;
}
