#include "menu/commands.h"

#include <QAction>
#include <QMdiSubWindow>

#include "base/text.h"
#include "core/main/frmMain.h"
#include "data/database.h"
#include "forms/messagebox.h"
#include "menu/databasebackup.h"
#include "menu/gates.h"
#include "screens/entry/frmentry.h"
#include "screens/find/frmfind.h"
#include "screens/history/frmhist.h"
#include "screens/imports/frmimport.h"
#include "screens/lookup/frmsumi.h"
#include "screens/registercards/frmregistercards.h"
#include "screens/reportcards/frmreportcards.h"
#include "screens/roles/frmroles.h"
#include "screens/sheet/frmsheet.h"
#include "screens/signins/frmsignins.h"
#include "screens/stats/frmstats.h"
#include "shared/access.h"
#include "shared/session.h"
#include "support/links.h"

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
constexpr auto kRolesCaption = "操作员权限...";
constexpr auto kSignInsCaption = "登录记录...";

// F6 from the personal record and the find leads to the history of the student shown, for the
// roles whose menus open the history window; the others are told, as the data menu's commands
// tell them.
void LeadToTheHistoryForThoseWhoMay() {
    screens::support::SetStudentHistoryLink([](QWidget* from, const QString& number) {
        shared::Access access;
        QString status;
        // Unread, the roles close nothing, as the menus take them.
        if (!shared::AccessOf(shared::CurrentUser(), access, status)) access = shared::Access{};
        if (!ReadsEveryClass(access)) {
            forms::MsgBox(base::Text(shared::kNotPermitted), base::Text(forms::kWarningTitle));
            return;
        }
        screens::frmhist::ShowFrom(from, number);
    });
}

// The roles window, for the roles that may give roles; a save turns the menus of the signed-in
// operator to the role now given.
void OpenRoles(core::frmMain& main) {
    QString why;
    if (!shared::May(shared::Operation::Roles, why)) {
        forms::MsgBox(why, base::Text(forms::kWarningTitle));
        return;
    }
    screens::frmroles* roles = screens::frmroles::Open(main.Workspace());
    if (roles)
        QObject::connect(roles, &screens::frmroles::saved, &main, &core::frmMain::ApplyAccess,
                         Qt::UniqueConnection);
}
constexpr auto kClassScoresCaption = "按班级录入成绩...";
constexpr auto kScoreStatsCaption = "成绩统计...";
constexpr auto kScoreSheetCaption = "成绩总表...";

}  // namespace

core::CommandList DataCommands() {
    LeadToTheHistoryForThoseWhoMay();
    return {
        {QStringLiteral("backupMenu"),
         base::Text(kBackupCaption),
         [](core::frmMain& main) { screens::BackUpDatabase(data::CurrentDatabase(), &main); },
         {},
         OpenTo(Performs<shared::Operation::Backup>)},
        {QStringLiteral("restoreMenu"),
         base::Text(kRestoreCaption),
         Restore,
         {},
         OpenTo(Performs<shared::Operation::Restore>)},
        {QStringLiteral("importStudentsMenu"),
         base::Text(kImportStudentsCaption),
         [](core::frmMain& main) {
             screens::frmimport::Open(main.Workspace(), {imports::Kind::Students});
         },
         {},
         OpenTo(Performs<shared::Operation::Import>)},
        {QStringLiteral("importScoresMenu"),
         base::Text(kImportScoresCaption),
         [](core::frmMain& main) {
             screens::frmimport::Open(main.Workspace(), {imports::Kind::Scores});
         },
         {},
         OpenTo(Performs<shared::Operation::Import>)},
        {QStringLiteral("importClassesMenu"),
         base::Text(kImportClassesCaption),
         [](core::frmMain& main) {
             screens::frmimport::Open(main.Workspace(),
                                      {imports::Kind::Classes, imports::Kind::Courses});
         },
         {},
         OpenTo(Performs<shared::Operation::Import>)},
        {QStringLiteral("historyMenu"),
         base::Text(kHistoryCaption),
         [](core::frmMain& main) { screens::frmhist::Open(main.Workspace()); },
         {},
         OpenTo(ReadsEveryClass)},
        {QStringLiteral("rolesMenu"),
         base::Text(kRolesCaption),
         OpenRoles,
         {},
         OpenTo(Performs<shared::Operation::Roles>)},
        {QStringLiteral("signinsMenu"),
         base::Text(kSignInsCaption),
         [](core::frmMain& main) { screens::frmsignins::Open(main.Workspace()); },
         {},
         OpenTo(Performs<shared::Operation::SignIns>)},
    };
}

}  // namespace menu

namespace menu {

namespace {

constexpr auto kFindStudentCaption = "查找学生...";
constexpr auto kRecordMenu = "sumiMenu";

// The find window leads to the personal record screen of the main window it stands in, the
// number filled in as if typed.
void LeadFindToTheRecords() {
    screens::support::SetPersonalRecordLink([](QWidget* from, const QString& number) {
        for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
            auto* main = qobject_cast<core::frmMain*>(widget);
            if (!main) continue;
            auto* item = main->findChild<QAction*>(QLatin1String(kRecordMenu));
            if (item) item->trigger();
            QMdiSubWindow* window = main->OpenScreen(QLatin1String(kRecordMenu));
            if (auto* record =
                    window ? qobject_cast<screens::frmsumi*>(window->widget()) : nullptr) {
                record->Text1[0]->setText(number);
                record->Text1[0]->setFocus();
            }
            return;
        }
    });
}

}  // namespace

core::CommandList TeachCommands() {
    LeadFindToTheRecords();
    return {
        {QStringLiteral("classScoresMenu"),
         base::Text(kClassScoresCaption),
         [](core::frmMain& main) { screens::frmentry::Open(main.Workspace()); },
         {},
         OpenTo(KeepsScores)},
        {QStringLiteral("findStudentMenu"), base::Text(kFindStudentCaption),
         [](core::frmMain& main) { screens::frmfind::Open(main.Workspace()); },
         QKeySequence(Qt::CTRL | Qt::Key_F)},
        {QStringLiteral("scoreStatsMenu"), base::Text(kScoreStatsCaption),
         [](core::frmMain& main) { screens::frmstats::Open(main.Workspace()); }},
        {QStringLiteral("scoreSheetMenu"), base::Text(kScoreSheetCaption),
         [](core::frmMain& main) { screens::frmsheet::Open(main.Workspace()); }},
        {QStringLiteral("reportCardMenu"), QStringLiteral("打印成绩单..."),
         [](core::frmMain& main) { screens::frmreportcards::Open(main.Workspace()); }},
        {QStringLiteral("registerCardMenu"), QStringLiteral("打印学籍卡..."),
         [](core::frmMain& main) { screens::frmregistercards::Open(main.Workspace()); }},
    };
}

}  // namespace menu
