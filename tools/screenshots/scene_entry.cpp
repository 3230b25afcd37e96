#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "core/main/frmMain.h"
#include "fixture/gui.h"
#include "forms/combobox.h"
#include "forms/grid.h"
#include "forms/pushbutton.h"
#include "screens/entry/frmentry.h"
#include "screenshots/scenes.h"

namespace screenshots {

namespace {

// A class of six with the first examination's 高等数学 half entered: enough rows for a column
// of marks going in. The sample school's other classes are too small to show one, and this
// class has no students there, so no earlier picture changes.
void FillEntryClass(fixture::TempDatabase& db) {
    db.Exec(QStringLiteral("insert into class_Cour values ('20060201', '高等数学')"));
    db.Exec(QStringLiteral(
        "insert into student_Form values "
        "('2006020101', '赵六', '男', '1988-01-15', '20060201', '', '2006-09-01', '', ''), "
        "('2006020102', '钱七', '女', '1988-04-02', '20060201', '', '2006-09-01', '', ''), "
        "('2006020103', '孙八', '男', '1987-12-20', '20060201', '', '2006-09-01', '', ''), "
        "('2006020104', '周九', '女', '1988-06-09', '20060201', '', '2006-09-01', '', ''), "
        "('2006020105', '吴十', '男', '1988-02-27', '20060201', '', '2006-09-01', '', ''), "
        "('2006020106', '郑一', '女', '1988-09-18', '20060201', '', '2006-09-01', '', '')"));
    db.Exec(
        QStringLiteral("insert into score_Form values "
                       "('06120210000011', '2006-1', '20060201', '2006020101', '高等数学', '88'), "
                       "('06120210000112', '2006-1', '20060201', '2006020102', '高等数学', '67'), "
                       "('06120210000213', '2006-1', '20060201', '2006020104', '高等数学', '95')"));
}

void TypeMark(forms::FlexGrid* grid, const QString& mark) {
    if (!mark.isEmpty()) QTest::keyClicks(grid, mark);
    QTest::keyClick(grid, Qt::Key_Return);
}

}  // namespace

std::vector<Scene> EntryScenes() {
    return {
        // The marks typed down the column off the teacher's sheet: one changed, one added,
        // one mistyped and marked, none saved yet.
        {QStringLiteral("frmentry"),
         [](fixture::TempDatabase& db, core::frmMain& main) -> QWidget* {
             FillEntryClass(db);
             fixture::Find<QAction>(&main, QStringLiteral("classScoresMenu"))->trigger();
             QMdiSubWindow* window = main.Workspace()->activeSubWindow();
             auto* entry = window ? qobject_cast<screens::frmentry*>(window->widget()) : nullptr;
             if (!entry) return &main;
             entry->cboPeriod->setEditText(QStringLiteral("2006-1"));
             entry->cboClass->setListIndex(
                 entry->cboClass->findText(QStringLiteral("20060201 网络1班")));
             entry->cboCourse->setListIndex(entry->cboCourse->findText(QStringLiteral("高等数学")));
             entry->cmdLoad->click();
             for (const char* mark : {"", "72", "81", "", "8a5"})
                 TypeMark(entry->grdScores, QString::fromUtf8(mark));
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
