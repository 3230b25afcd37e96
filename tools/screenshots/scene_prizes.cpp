/*
 * Sets up the picture of an award being entered: opens the window from the menu, gives the number
 * of a sample student who already has two awards, and leaves a third one started with a date and a
 * name.
 */
#include "fixture/gui.h"
#include "forms/listbox.h"
#include "forms/textbox.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> PrizesScenes() {
    return {
        {QStringLiteral("frmprpi"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("prpiMenu"));
             // A student with two awards, the next one half filled in.
             fixture::Find<forms::TextBox>(window, QStringLiteral("Text2"))
                 ->setText(QStringLiteral("2006010101"));
             fixture::Find<forms::TextBox>(window, QStringLiteral("Text3(1)"))
                 ->setText(QStringLiteral("2007-01-15"));
             fixture::Find<forms::ListBox>(window, QStringLiteral("List1"))->setListIndex(0);
             // This name is one of the three that FillSampleSchool puts in prize_Form.
             fixture::Find<forms::TextBox>(window, QStringLiteral("Text1(0)"))
                 ->setText(QStringLiteral("三好学生"));
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
