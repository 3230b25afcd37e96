#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "fixture/testdb.h"

namespace core {
class frmMain;
}

namespace screenshots {

// One picture: the window to grab, set up on the sample database inside the main window.
// The file is docs/screenshots/<name>.png.
struct Scene {
    QString name;
    std::function<QWidget*(fixture::TempDatabase& db, core::frmMain& main)> prepare;
};

// Sample classes, students, courses, scores and rewards for the pictures.
void FillSampleSchool(fixture::TempDatabase& db);

// Each screen adds its scenes here (scenes.cpp).
std::vector<Scene> AllScenes();
std::vector<Scene> ClassesScenes();
std::vector<Scene> UsersScenes();
std::vector<Scene> PrizesScenes();
std::vector<Scene> CoursesScenes();
std::vector<Scene> LookupScenes();
std::vector<Scene> ScoresScenes();
std::vector<Scene> StudentsScenes();
std::vector<Scene> HistoryScenes();
std::vector<Scene> ImportScenes();
std::vector<Scene> EntryScenes();
std::vector<Scene> ReportScenes();
std::vector<Scene> FindScenes();
std::vector<Scene> CardsScenes();
std::vector<Scene> RolesScenes();

// Opens a screen through the main window's menu; returns its child window, title bar and all.
QWidget* OpenFromMenu(core::frmMain& main, const QString& menuName);

}  // namespace screenshots
