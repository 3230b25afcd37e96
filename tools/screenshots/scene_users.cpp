/*
 * Prepares the picture of the user window: a click on a label brings up the password tab, then an
 * account is picked from the list.
 */
#include <QTest>

#include "fixture/gui.h"
#include "forms/label.h"
#include "forms/listbox.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> UsersScenes() {
    return {
        {QStringLiteral("frmcusi"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             // The password tab with the sample account picked from the list.
             QWidget* window = OpenFromMenu(main, QStringLiteral("cusiMenu"));
             QTest::mouseClick(fixture::Find<forms::Label>(window, QStringLiteral("Label2(1)")),
                               Qt::LeftButton);
             // FillSampleSchool adds a single account, so index 1 relies on another entry standing
             // ahead of it.
             fixture::Find<forms::ListBox>(window, QStringLiteral("List1"))->setListIndex(1);
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
