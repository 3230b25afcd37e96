#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringEncoder>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "forms/pushbutton.h"
#include "screens/imports/frmimport.h"
#include "screenshots/scenes.h"

namespace screenshots {

namespace {

// A register as an older office program saves it: GB18030, a header row of the screen's
// captions, and one row that the dry run refuses (its class does not exist).
constexpr auto kRegister =
    "学号,姓名,性别,出生日期,班号,联系电话,入学日期,家庭住址,备注\r\n"
    "2006010103,赵六,男,1988-05-06,20060101,13800000003,2006-09-01,安徽省芜湖市1号,\r\n"
    "2006010104,钱七,女,1988-09-17,20060101,13800000004,2006-09-01,安徽省安庆市2号,\r\n"
    "2006020101,孙八,男,1987-12-01,20069999,13800000005,2006-09-01,江苏省苏州市3号,\r\n";

QString WriteRegister(fixture::TempDatabase& db) {
    const QString file = db.folder() + QStringLiteral("/学生名单.csv");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return {};
    QStringEncoder gb18030("GB18030");
    out.write(gb18030.encode(QString::fromUtf8(kRegister)));
    return file;
}

}  // namespace

std::vector<Scene> ImportScenes() {
    return {
        {QStringLiteral("frmimport"),
         [](fixture::TempDatabase& db, core::frmMain& main) -> QWidget* {
             fixture::Find<QAction>(&main, QStringLiteral("importStudentsMenu"))->trigger();
             QMdiSubWindow* window = main.Workspace()->activeSubWindow();
             auto* form = window ? window->findChild<screens::frmimport*>() : nullptr;
             if (!form) return &main;
             form->UseFile(WriteRegister(db));
             fixture::Settle();
             form->dryRunButton->click();
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
