/*
 * Reads the sign-in log into a grid, newest attempt first, and counts the attempts that were not
 * let in. Open tests the operator's right and the table before it makes a window. Loading the
 * window and clicking the query button both run LoadSignIns, which turns the boxes into one
 * bounded statement and refills the grid and the count. BoundStatements rebuilds the statement
 * texts from the same constants, so a change to how LoadSignIns joins them has to be made there
 * too.
 */
#include "screens/signins/frmsignins.h"

#include <array>

#include "base/text.h"
#include "data/signins.h"
#include "forms/build.h"
#include "forms/grid.h"
#include "forms/keyboard.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "shared/access.h"
#include "support/fills.h"
#include "support/queries.h"
#include "support/required.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmsignins";
constexpr auto kCaption = "登录记录";
constexpr auto kNameLabel = "用户名";
constexpr auto kDaysLabel = "日期";
constexpr auto kToLabel = "至";
constexpr auto kQueryCaption = "查  询";
constexpr auto kBadDate = "请输入正确的日期, 如 2024-09-01!";
constexpr auto kCount = "共 %1 次登录, 其中 %2 次失败";
constexpr auto kCapped = "只显示最近的 %1 次登录, 请缩小查询范围";

constexpr auto kTimeHeader = "时间";
constexpr auto kUserHeader = "用户名";
constexpr auto kOutcomeHeader = "结果";
constexpr auto kDeskHeader = "电脑";
constexpr auto kRoleHeader = "角色";

// The newest attempts first; one more than is shown, to know when there are more.
constexpr int kMostSignIns = 1000;
// The order of the columns counts: LoadSignIns copies fields 0 to 4 straight into the grid, under
// headers listed in the same order.
constexpr auto kAllSignIns =
    "select signin_Time, signin_User, signin_Outcome, signin_Desk, signin_Role from signin_Form";
// signin_No orders attempts that share a signin_Time, so the limit cuts at a definite row.
constexpr auto kNewestFirst = " order by signin_Time desc, signin_No desc limit %1";
// Kept in the order of the values LoadSignIns passes: name, first day, day after the last. The
// upper bound is exclusive, so attempts at any hour of the last day are included.
constexpr std::array<const char*, 3> kCriteria = {"signin_User=?", "signin_Time>=?",
                                                  "signin_Time<?"};
constexpr int kOutcomeColumn = 2;

}  // namespace

frmsignins::frmsignins(QWidget* parent) : support::Screen({kName, kCaption, 8400, 6330}, parent) {
    BuildControls();
    On(queryButton, &forms::PushButton::clicked, [this] { LoadSignIns(); });
}

frmsignins::~frmsignins() = default;

frmsignins* frmsignins::Open(QMdiArea* workspace) {
    // Who tried which name from where is for the administrator alone, whatever opens it.
    QString why;
    if (!shared::May(shared::Operation::SignIns, why)) {
        forms::MsgBox(why, Text(support::kWarningTitle));
        return nullptr;
    }
    // Tested before the window exists, because loadScreen queries the table straight away.
    if (!support::OwnTableStands(QLatin1String(data::kSignInTable), Text(data::kNoSignInTable)))
        return nullptr;
    return support::ShowOnce<frmsignins>(workspace, 45, 435);
}

void frmsignins::BuildControls() {
    forms::PlainLabel(this, QStringLiteral("nameLabel"), Text(kNameLabel), 120, 165, 700, 255);
    nameBox = forms::EntryBox(this, QStringLiteral("nameBox"), 820, 120, 1500, 300, 50);
    forms::PlainLabel(this, QStringLiteral("daysLabel"), Text(kDaysLabel), 2480, 165, 500, 255);
    fromBox = forms::EntryBox(this, QStringLiteral("fromBox"), 2980, 120, 1200, 300, 10);
    forms::PlainLabel(this, QStringLiteral("toLabel"), Text(kToLabel), 4260, 165, 300, 255);
    toBox = forms::EntryBox(this, QStringLiteral("toBox"), 4530, 120, 1200, 300, 10);
    queryButton = forms::ActionButton(this, QStringLiteral("queryButton"), Text(kQueryCaption),
                                      6000, 90, 1200, 375);
    grdSignins =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("grdSignins"), 120, 600, 8160, 5160);
    countLabel =
        forms::PlainLabel(this, QStringLiteral("countLabel"), QString(), 120, 5880, 8160, 255);
    forms::SetTabOrder({nameBox, fromBox, toBox, queryButton, grdSignins});
}

void frmsignins::loadScreen() {
    LoadSignIns();
    nameBox->setFocus();
}

void frmsignins::LoadSignIns() {
    // Without usable days the method ends before touching the grid, so the former list and its
    // count stay.
    const std::optional<support::EnteredDays> days = support::DaysEntered(fromBox, toBox, kBadDate);
    if (!days) return;
    QStringList bound;
    const QString statement =
        support::NarrowedBy(
            kAllSignIns, kCriteria,
            std::array<QString, 3>{base::TrimBlanks(nameBox->text()), days->from, days->dayAfter},
            bound) +
        Text(kNewestFirst).arg(kMostSignIns + 1);

    grdSignins->setFixedCols(0);
    support::PrepareGrid(grdSignins, {{kTimeHeader, 1850},
                                      {kUserHeader, 1500},
                                      {kOutcomeHeader, 700},
                                      {kDeskHeader, 2600},
                                      {kRoleHeader, 1200}});
    // The pointer may be null, so both the loop and the Close below test it first.
    std::unique_ptr<data::RowSet> rows = ReadRows(statement, bound);
    int shown = 0;
    int refused = 0;
    bool more = false;
    grdSignins->beginFill();
    for (; rows && !rows->AtEnd(); rows->MoveNext()) {
        // Tested before counting: row 1001 only sets the flag and is not added, while a log of
        // exactly 1000 matches ends the loop at AtEnd with the flag still false.
        if (shown == kMostSignIns) {
            more = true;
            break;
        }
        ++shown;
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << rows->Fields(c).Text();
        // Any outcome other than data::kSignedIn counts as a failure, including one added later.
        if (cells.at(kOutcomeColumn) != Text(data::kSignedIn)) ++refused;
        grdSignins->addRow(cells);
    }
    grdSignins->endFill();
    if (rows) rows->Close();
    // Once the list is capped the totals are unknown, so the label gives only the limit and no
    // count of failures.
    countLabel->setText(more ? Text(kCapped).arg(kMostSignIns)
                             : Text(kCount).arg(shown).arg(refused));
}

QStringList frmsignins::BoundStatements() {
    QStringList statements;
    for (const QString& statement : support::EveryNarrowing(kAllSignIns, kCriteria))
        statements << statement + Text(kNewestFirst).arg(kMostSignIns + 1);
    return statements;
}

}  // namespace screens
