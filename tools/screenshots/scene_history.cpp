/*
 * Sets up the pictures of the change history and of the sign-in log. Each scene first makes the
 * records its window is to show, one by correcting a score through the data layer and the other by
 * inserting log rows directly, and only then opens the window from the menu. Both work on the
 * database the other scenes share, so what they write stays there for the scenes after them.
 */
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "core/main/frmMain.h"
#include "data/runquery.h"
#include "data/transaction.h"
#include "fixture/gui.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "screenshots/scenes.h"
#include "shared/session.h"

namespace screenshots {

namespace {

// A score corrected the way the scores screen does it: the old row out, the new one in.
void CorrectScore(const QString& key, const QStringList& row) {
    QString status;
    // Opened before the delete so that removing the old row and adding the new one fall under one
    // Commit; if the select yields no recordset, the function returns without reaching it.
    data::Transaction transaction;
    data::RunQuery(QStringLiteral("delete from score_Form where score_NO=?"), {key}, status);
    // The recordset serves only to add a row; none of the rows it selects is read.
    auto scores = data::RunQuery(QStringLiteral("select * from score_Form"), {}, status);
    if (!scores) return;
    scores->AddNew();
    // Values go in by position, so the row must follow the column order of score_Form: number,
    // period, class, student, course, mark.
    for (int i = 0; i < row.size(); ++i) scores->Fields(i).SetValue(row.at(i));
    scores->Update(status);
    scores->Close();
    transaction.Commit(status);
}

// A week of attempts at three desks: the office's sign-ins, a teacher who mistyped, and a
// name that is nobody's tried at night.
void FillSignInLog(fixture::TempDatabase& db) {
    // Each row holds five values in the table's column order after the number: time, name, result,
    // machine and role. The role is empty where the sign-in failed.
    const QList<QStringList> rows = {
        {QStringLiteral("2024-09-02 07:52:13"), QStringLiteral("教务处"), QStringLiteral("成功"),
         QStringLiteral("jiaowu-pc"), QStringLiteral("教务")},
        {QStringLiteral("2024-09-02 08:05:40"), QStringLiteral("王老师"), QStringLiteral("失败"),
         QStringLiteral("office-2"), QString()},
        {QStringLiteral("2024-09-02 08:06:02"), QStringLiteral("王老师"), QStringLiteral("成功"),
         QStringLiteral("office-2"), QStringLiteral("教师")},
        {QStringLiteral("2024-09-03 12:30:18"), QStringLiteral("admin"), QStringLiteral("成功"),
         QStringLiteral("jiaowu-pc"), QStringLiteral("管理员")},
        {QStringLiteral("2024-09-04 22:41:55"), QStringLiteral("root"), QStringLiteral("失败"),
         QStringLiteral("library-1"), QString()},
        {QStringLiteral("2024-09-04 22:42:07"), QStringLiteral("root"), QStringLiteral("失败"),
         QStringLiteral("library-1"), QString()},
        {QStringLiteral("2024-09-05 07:49:31"), QStringLiteral("教务处"), QStringLiteral("成功"),
         QStringLiteral("jiaowu-pc"), QStringLiteral("教务")},
    };
    // Counted up before use, so the rows are numbered from 1 to 7; the number and a row's five
    // values fill the six placeholders.
    int number = 0;
    for (const QStringList& row : rows)
        db.Exec(QStringLiteral("insert into signin_Form values (?, ?, ?, ?, ?, ?)"),
                QStringList{QString::number(++number)} + row);
}

}  // namespace

std::vector<Scene> HistoryScenes() {
    return {
        {QStringLiteral("frmhist"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             // Set before the correction, so that the change is made with this user signed in.
             shared::CurrentUser() = QStringLiteral("教务处");
             // The key and the row's first value are the same number, so the corrected score
             // replaces the one deleted under that key.
             CorrectScore(QStringLiteral("06120110000112"),
                          {QStringLiteral("06120110000112"), QStringLiteral("2006-1"),
                           QStringLiteral("20060101"), QStringLiteral("2006010101"),
                           QStringLiteral("大学英语"), QStringLiteral("88")});
             fixture::Find<QAction>(&main, QStringLiteral("historyMenu"))->trigger();
             QMdiSubWindow* window = main.Workspace()->activeSubWindow();
             if (!window) return &main;
             // The student of the corrected row above, so that the query covers that change.
             fixture::Find<forms::TextBox>(window, QStringLiteral("studentBox"))
                 ->setText(QStringLiteral("2006010101"));
             fixture::Find<forms::PushButton>(window, QStringLiteral("queryButton"))->click();
             fixture::Settle();
             return window;
         }},
        {QStringLiteral("frmsignins"),
         [](fixture::TempDatabase& db, core::frmMain& main) -> QWidget* {
             FillSignInLog(db);
             fixture::Find<QAction>(&main, QStringLiteral("signinsMenu"))->trigger();
             QMdiSubWindow* window = main.Workspace()->activeSubWindow();
             fixture::Settle();
             // The cast is needed because the two arms are pointers to different classes, and ?:
             // does not look for their common base.
             return window ? static_cast<QWidget*>(window) : &main;
         }},
    };
}

}  // namespace screenshots
