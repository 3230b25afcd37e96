/*
 * Prepares the pictures of the statistics and score sheet windows. The first scene adds a second
 * examination to the sample school, queries it and clicks a grid cell. The second adds no rows and
 * queries the same examination, so it has to run after the first on the same database. Both work
 * the controls through the typed window but return the MDI frame around it for the picture.
 */
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "fixture/screentest.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/pushbutton.h"
#include "screens/sheet/frmsheet.h"
#include "screens/stats/frmstats.h"
#include "screenshots/scenes.h"

namespace screenshots {

namespace {

constexpr auto kPeriod = "2006-2";
// Both software classes take the same three courses in the second examination, so that they
// make one grade; eight and six students, marks across the bands, one absent.
void FillSecondExamination(fixture::TempDatabase& db) {
    // FillSampleSchool gives class 20060102 only 高等数学; these two rows bring it level with
    // 20060101.
    db.Exec(QStringLiteral(
        "insert into class_Cour values ('20060102', '大学英语'), ('20060102', '数据结构')"));
    const char* const names[] = {"陈一", "林二", "黄三", "何四", "高五", "罗六",
                                 "梁七", "宋八", "唐九", "许十", "韩明", "冯亮"};
    // One row per student in the order of names, one column per course in the order of courses.
    // Marks are text, so 缺考 can stand among them: 何四 has it for 大学英语.
    const char* const marks[][3] = {
        {"88", "91", "76"}, {"67", "72", "58"}, {"95", "89", "93"}, {"74", "缺考", "81"},
        {"52", "61", "66"}, {"83", "77", "85"}, {"90", "94", "88"}, {"79", "68", "71"},
        {"86", "80", "92"}, {"61", "59", "70"}, {"72", "84", "79"}, {"98", "90", "95"},
    };
    const char* const courses[] = {"高等数学", "大学英语", "数据结构"};
    int key = 0;
    // The bound must match the length of names and marks. Numbers start at 11 to keep clear of the
    // sample students: s = 0 gives 2006010111, s = 6 gives 2006010217.
    for (int s = 0; s < 12; ++s) {
        const QString classNo = s < 6 ? QStringLiteral("20060101") : QStringLiteral("20060102");
        const QString number = classNo + QStringLiteral("%1").arg(11 + s);
        db.Exec(QStringLiteral("insert into student_Form values (?, ?, ?, '1988-05-01', ?, '', "
                               "'2006-09-01', '', '')"),
                {number, QString::fromUtf8(names[s]),
                 s % 2 ? QStringLiteral("女") : QStringLiteral("男"), classNo});
        // The key runs on across students, so the 36 rows get distinct keys, 07060000000001 to
        // 07060000000036.
        for (int c = 0; c < 3; ++c)
            db.Exec(QStringLiteral("insert into score_Form values (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("0706%1").arg(++key, 10, 10, QLatin1Char('0')),
                     QString::fromUtf8(kPeriod), classNo, number, QString::fromUtf8(courses[c]),
                     QString::fromUtf8(marks[s][c])});
    }
}

// Null when no subwindow is active or the active one holds another type. In the second case frame
// is still set, so callers test the result instead.
template <class Window>
Window* OpenTeachWindow(core::frmMain& main, const char* item, QMdiSubWindow*& frame) {
    fixture::Find<QAction>(&main, QString::fromLatin1(item))->trigger();
    frame = main.Workspace()->activeSubWindow();
    return frame ? qobject_cast<Window*>(frame->widget()) : nullptr;
}

void Choose(forms::ComboBox* list, const QString& item) {
    list->setListIndex(list->findText(item));
}

}  // namespace

std::vector<Scene> ReportScenes() {
    return {
        // The second examination of both classes, 大学英语 of 软件1班 chosen for the charts.
        {QStringLiteral("frmstats"),
         [](fixture::TempDatabase& db, core::frmMain& main) -> QWidget* {
             FillSecondExamination(db);
             QMdiSubWindow* frame = nullptr;
             auto* stats = OpenTeachWindow<screens::frmstats>(main, "scoreStatsMenu", frame);
             if (!stats) return &main;
             Choose(stats->cboPeriod, QString::fromUtf8(kPeriod));
             stats->cmdQuery->click();
             fixture::ClickCell(*stats->grdStats, 1, 2);
             fixture::Settle();
             return frame;
         }},
        // 软件1班's sheet of the second examination, by rank.
        {QStringLiteral("frmsheet"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             QMdiSubWindow* frame = nullptr;
             auto* sheet = OpenTeachWindow<screens::frmsheet>(main, "scoreSheetMenu", frame);
             if (!sheet) return &main;
             Choose(sheet->cboPeriod, QString::fromUtf8(kPeriod));
             Choose(sheet->cboClass, QStringLiteral("20060101 软件1班"));
             sheet->cmdQuery->click();
             fixture::Settle();
             return frame;
         }},
    };
}

}  // namespace screenshots
