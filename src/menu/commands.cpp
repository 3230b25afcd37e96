#include "menu/commands.h"

#include "base/text.h"
#include "core/main/frmMain.h"
#include "data/database.h"
#include "menu/databasebackup.h"
#include "screens/entry/frmentry.h"
#include "screens/history/frmhist.h"
#include "screens/imports/frmimport.h"

namespace menu {

namespace {

constexpr auto kBackupCaption = "备份数据库...";
constexpr auto kRestoreCaption = "恢复数据库...";
constexpr auto kImportStudentsCaption = "导入学生...";
constexpr auto kImportScoresCaption = "导入成绩...";
constexpr auto kImportClassesCaption = "导入班级和课程...";

// After a restore no open screen may go on showing rows of the old file, and an operator
// whose account the restored file does not hold is signed out.
void Restore(core::frmMain& main) {
    if (!screens::RestoreDatabase(data::CurrentDatabase(), &main)) return;
    main.CloseScreens();
    if (!screens::SignedInAccountRemains()) main.SignOut();
}

constexpr auto kHistoryCaption = "变更记录...";
constexpr auto kClassScoresCaption = "按班级录入成绩...";

}  // namespace

core::CommandList DataCommands() {
    screens::frmhist::LeadHereFromTheRecords();
    return {
        {QStringLiteral("backupMenu"), base::Text(kBackupCaption),
         [](core::frmMain& main) { screens::BackUpDatabase(data::CurrentDatabase(), &main); }},
        {QStringLiteral("restoreMenu"), base::Text(kRestoreCaption), Restore},
        {QStringLiteral("importStudentsMenu"), base::Text(kImportStudentsCaption),
         [](core::frmMain& main) {
             screens::frmimport::Open(main.Workspace(), {imports::Kind::Students});
         }},
        {QStringLiteral("importScoresMenu"), base::Text(kImportScoresCaption),
         [](core::frmMain& main) {
             screens::frmimport::Open(main.Workspace(), {imports::Kind::Scores});
         }},
        {QStringLiteral("importClassesMenu"), base::Text(kImportClassesCaption),
         [](core::frmMain& main) {
             screens::frmimport::Open(main.Workspace(),
                                      {imports::Kind::Classes, imports::Kind::Courses});
         }},
        {QStringLiteral("historyMenu"), base::Text(kHistoryCaption),
         [](core::frmMain& main) { screens::frmhist::Open(main.Workspace()); }},
    };
}

}  // namespace menu

namespace menu {

core::CommandList TeachCommands() {
    return {
        {QStringLiteral("classScoresMenu"), base::Text(kClassScoresCaption),
         [](core::frmMain& main) { screens::frmentry::Open(main.Workspace()); }},
    };
}

}  // namespace menu
