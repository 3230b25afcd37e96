/*
 * Holds what the scenes share: the sample data they show, the list that joins them in running
 * order, and the helper that opens a screen from its menu item. Scenes can write to the database
 * they are given, so their place in the list matters: rows added by one are there for those that
 * run after it on the same database.
 */
#include "screenshots/scenes.h"

#include <QAction>
#include <QMdiSubWindow>

#include "core/main/frmMain.h"
#include "fixture/gui.h"

namespace screenshots {

// Inserts name no columns, so the values must follow each table's column order and count. Rows
// refer to each other by plain text: student 2006010101 belongs to class 20060101 and has two
// scores and two awards, which the scenes that look up this number count on.
void FillSampleSchool(fixture::TempDatabase& db) {
    db.Exec(QStringLiteral("insert into user_Form values ('教务处', 'x', '2006-09-01 08:00:00')"));
    db.Exec(QStringLiteral(
        "insert into class_Form values ('20060101', '软件1班', '王明', '软件工程专业'), "
        "('20060102', '软件2班', '李华', ''), ('20060201', '网络1班', '张静', '')"));
    db.Exec(
        QStringLiteral("insert into course_Form values ('高等数学', '必修'), ('大学英语', '必修'), "
                       "('数据结构', '专业课'), ('操作系统', '专业课'), ('体育', '')"));
    db.Exec(QStringLiteral(
        "insert into class_Cour values ('20060101', '高等数学'), ('20060101', '大学英语'), "
        "('20060101', '数据结构'), ('20060102', '高等数学')"));
    db.Exec(QStringLiteral(
        "insert into student_Form values "
        "('2006010101', '张三', '男', '1988-03-05', '20060101', '13800000001', '2006-09-01', "
        "'安徽省合肥市长江路1号', ''), "
        "('2006010102', '李四', '女', '1988-07-12', '20060101', '0551-62901234', "
        "'2006-09-01', '江苏省南京市中山路8号', '班长'), "
        "('2006010201', '王五', '男', '1987-11-30', '20060102', '13900000002', '2006-09-01', "
        "'上海市人民路20号', '')"));
    db.Exec(QStringLiteral(
        "insert into score_Form values "
        "('06120110000011', '2006-1', '20060101', '2006010101', '高等数学', '92'), "
        "('06120110000112', '2006-1', '20060101', '2006010101', '大学英语', '85.5'), "
        "('06120110000213', '2006-1', '20060101', '2006010102', '高等数学', '78')"));
    db.Exec(QStringLiteral(
        "insert into prize_Form values ('三好学生', '年度评选'), ('一等奖学金', ''), "
        "('警告处分', '')"));
    db.Exec(QStringLiteral(
        "insert into prize_Stud values ('06120110000314', '2006010101', '2006-12-01', "
        "'三好学生'), ('06120110000415', '2006010101', '2006-12-20', '一等奖学金')"));
}

std::vector<Scene> AllScenes() {
    // The bare main window comes first, before a scene has opened a screen in it.
    std::vector<Scene> scenes = {
        {QStringLiteral("frmMain"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* { return &main; }},
    };
    // Each management screen appends its scenes here.
    for (auto& s : UsersScenes()) scenes.push_back(s);
    // A new screen needs its function declared in scenes.h and a loop here; without the loop its
    // pictures are not made.
    for (auto& s : ClassesScenes()) scenes.push_back(s);
    for (auto& s : PrizesScenes()) scenes.push_back(s);
    for (auto& s : CoursesScenes()) scenes.push_back(s);
    for (auto& s : LookupScenes()) scenes.push_back(s);
    for (auto& s : ScoresScenes()) scenes.push_back(s);
    for (auto& s : StudentsScenes()) scenes.push_back(s);
    for (auto& s : HistoryScenes()) scenes.push_back(s);
    for (auto& s : ImportScenes()) scenes.push_back(s);
    for (auto& s : EntryScenes()) scenes.push_back(s);
    // These scenes insert a second examination, so the ones above are listed before its rows
    // exist.
    for (auto& s : ReportScenes()) scenes.push_back(s);
    for (auto& s : FindScenes()) scenes.push_back(s);
    for (auto& s : CardsScenes()) scenes.push_back(s);
    for (auto& s : RolesScenes()) scenes.push_back(s);
    return scenes;
}

// The action is triggered first, as a user would do it; OpenScreen, given the same name, then
// supplies the window to return.
QWidget* OpenFromMenu(core::frmMain& main, const QString& menuName) {
    fixture::Find<QAction>(&main, menuName)->trigger();
    return main.OpenScreen(menuName);
}

}  // namespace screenshots
