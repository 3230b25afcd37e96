#include "fixture/gui.h"
#include "forms/listbox.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> CoursesScenes() {
    return {
        {QStringLiteral("frmcoui"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("couiMenu"));
             // The first class's courses, and a catalogue course picked with its note shown.
             fixture::Find<forms::ListBox>(window, QStringLiteral("List2"))->setListIndex(2);
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
