#include "fixture/gui.h"
#include "forms/pushbutton.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> ScoresScenes() {
    return {
        {QStringLiteral("frmscoi"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("scoiMenu"));
             // The screen opens in query mode: a query without criteria lists every score.
             fixture::Find<forms::PushButton>(window, QStringLiteral("Command3"))->click();
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
