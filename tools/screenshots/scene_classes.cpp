#include <QTest>

#include "fixture/gui.h"
#include "forms/grid.h"
#include "forms/label.h"
#include "screenshots/scenes.h"

namespace screenshots {

std::vector<Scene> ClassesScenes() {
    return {
        {QStringLiteral("frmclai"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             // The add tab over the sample classes, as the screen opens.
             QWidget* window = OpenFromMenu(main, QStringLiteral("claiMenu"));
             fixture::Settle();
             return window;
         }},
        {QStringLiteral("frmclai-modify"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             // The modify tab with the first class taken from the grid.
             QWidget* window = OpenFromMenu(main, QStringLiteral("claiMenu"));
             QTest::mouseClick(fixture::Find<forms::Label>(window, QStringLiteral("Label2(1)")),
                               Qt::LeftButton);
             auto* grid = fixture::Find<forms::FlexGrid>(window, QStringLiteral("MSFlexGrid1"));
             const QRect cell = grid->visualRect(grid->model()->index(0, 1));
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
