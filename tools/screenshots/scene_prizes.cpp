#include "core/forms/listbox.h"
#include "core/forms/textbox.h"
#include "fixture/gui.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> PrizesScenes() {
    return {
        {"frmprpi",
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, "prpiMenu");
             // A student with two awards, the next one half filled in.
             fixture::Find<forms::TextBox>(window, "Text2")->setText("2006010101");
             fixture::Find<forms::TextBox>(window, "Text3(1)")->setText("2007-01-15");
             fixture::Find<forms::ListBox>(window, "List1")->setListIndex(0);
             fixture::Find<forms::TextBox>(window, "Text1(0)")->setText("三好学生");
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
