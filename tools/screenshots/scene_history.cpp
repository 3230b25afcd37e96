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
    data::Transaction transaction;
    data::RunQuery(QStringLiteral("delete from score_Form where score_NO=?"), {key}, status);
    auto scores = data::RunQuery(QStringLiteral("select * from score_Form"), {}, status);
    if (!scores) return;
    scores->AddNew();
    for (int i = 0; i < row.size(); ++i) scores->Fields(i).SetValue(row.at(i));
    scores->Update(status);
    scores->Close();
    transaction.Commit(status);
}

}  // namespace

std::vector<Scene> HistoryScenes() {
    return {
        {QStringLiteral("frmhist"),
         [](fixture::TempDatabase&, core::frmMain& main) -> QWidget* {
             shared::CurrentUser() = QStringLiteral("教务处");
             CorrectScore(QStringLiteral("06120110000112"),
                          {QStringLiteral("06120110000112"), QStringLiteral("2006-1"),
                           QStringLiteral("20060101"), QStringLiteral("2006010101"),
                           QStringLiteral("大学英语"), QStringLiteral("88")});
             fixture::Find<QAction>(&main, QStringLiteral("historyMenu"))->trigger();
             QMdiSubWindow* window = main.Workspace()->activeSubWindow();
             if (!window) return &main;
             fixture::Find<forms::TextBox>(window, QStringLiteral("studentBox"))
                 ->setText(QStringLiteral("2006010101"));
             fixture::Find<forms::PushButton>(window, QStringLiteral("queryButton"))->click();
             fixture::Settle();
             return window;
         }},
    };
}

}  // namespace screenshots
