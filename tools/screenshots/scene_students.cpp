/*
 * Prepares two pictures of the student window, each opened afresh through the menu call: one after
 * a query that lists the students, one after a click on a label. Both use simulated mouse clicks,
 * which reach the widget as press and release events, and settle before handing the window over.
 */
#include <QTest>

#include "fixture/gui.h"
#include "forms/label.h"
#include "forms/pushbutton.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> StudentsScenes() {
    return {
        {QStringLiteral("frmstsi"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("stsiMenu"));
             // Every student of the sample school, listed by a query without criteria.
             QTest::mouseClick(fixture::Find<forms::PushButton>(window, QStringLiteral("Command2")),
                               Qt::LeftButton);
             fixture::Settle();
             return window;
         }},
        {QStringLiteral("frmstsi_add"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QWidget* window = OpenFromMenu(main, QStringLiteral("stsiMenu"));
             // A label takes the click here, where the scene above presses a button.
             QTest::mouseClick(fixture::Find<forms::Label>(window, QStringLiteral("Label1(0)")),
                               Qt::LeftButton);
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
