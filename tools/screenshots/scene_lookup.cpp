#include "core/forms/textbox.h"
#include "fixture/gui.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> LookupScenes() {
    return {
        {QStringLiteral("frmsumi"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("sumiMenu"));
             // A student with a register entry, two rewards and two scores.
             fixture::Find<forms::TextBox>(window, QStringLiteral("Text1(0)"))
                 ->setText(QStringLiteral("2006010101"));
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
