/*
 * Turns a period, a class and optionally one student's number into one printable document of
 * report cards. It adds a period list to the inherited inputs, and loadScreen() fills it from the
 * periods found in the scores. Pages() checks the choices in order, reads the cards through
 * Reader() and prints each with the stored settings. A missing choice or an empty result gives no
 * document.
 */
#include "screens/reportcards/frmreportcards.h"

#include <memory>

#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/keyboard.h"
#include "forms/printing.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "paper/cardpages.h"
#include "reports/cards.h"
#include "support/fills.h"
#include "support/required.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmreportcards";
constexpr auto kCaption = "打印成绩单";
constexpr auto kPeriodLabel = "考试期号";
constexpr auto kNoPeriod = "请选择考试期号!";
constexpr auto kNoClass = "请选择班级!";
constexpr auto kNoStudent = "本班没有学号为 %1 的学生!";
constexpr auto kEmptyClass = "这个班级没有学生!";
constexpr auto kTitle = "成绩单 %1 %2";

}  // namespace

frmreportcards::frmreportcards(QWidget* parent)
    : support::CardsWindow({kName, kCaption, 5520, 2400}, parent, 720) {
    forms::PlainLabel(this, QStringLiteral("lblPeriod"), Text(kPeriodLabel), 240, 285, 960, 255);
    // Made before the tab order below, which puts it ahead of the inherited inputs.
    cboPeriod =
        forms::Place<forms::ComboBox>(this, QStringLiteral("cboPeriod"), 1200, 240, 2400, 300);
    forms::SetTabOrder({cboPeriod, cboClass, txtStudent, cmdSettings, cmdPreview, cmdPdf});
}

frmreportcards* frmreportcards::Open(QMdiArea* workspace) {
    return support::ShowOnce<frmreportcards>(workspace, 45, 435);
}

void frmreportcards::loadScreen() {
    support::CardsWindow::loadScreen();
    cboPeriod->clear();
    // The row set is a temporary that lives to the end of this statement, so PeriodsOf has to
    // finish with it here. A period held by many scores is then listed once, at its first place.
    QStringList periods = support::PeriodsOf(ReadRows(Text(support::kPeriodsOfScores)).get());
    periods.removeDuplicates();
    for (const QString& period : periods) cboPeriod->addItem(period);
    cboPeriod->setFocus();
}

std::optional<forms::PaintedPages> frmreportcards::Pages() {
    const QString period = cboPeriod->text();
    if (!support::Picked(cboPeriod, kNoPeriod)) return std::nullopt;
    const QString classNo = ChosenClass();
    // Unlike the register cards, a student number alone is not enough: the class is required, and
    // the number narrows it.
    if (classNo.isEmpty()) {
        Hint(Text(kNoClass));
        cboClass->setFocus();
        return std::nullopt;
    }
    const QString student = ChosenStudent();
    // The rewards and penalties of the term the cards are printed in.
    const auto cards =
        reports::ReportCards({period, classNo, student, reports::TermOf(forms::Today())}, Reader());
    // No value ends here without a hint; only an empty list is explained to the operator.
    if (!cards) return std::nullopt;
    if (cards->empty()) {
        Hint(student.isEmpty() ? Text(kEmptyClass) : Text(kNoStudent).arg(student));
        return std::nullopt;
    }
    const reports::CardSettings settings = reports::StoredCardSettings();
    std::vector<reports::PrintedCard> printed;
    for (const reports::ReportCard& card : *cards)
        printed.push_back(reports::PrintReportCard(card, settings));
    // Both markers are filled in one call, so a "%2" inside the class number would stay as text.
    // Class 0301 and period 5 give "成绩单 0301 5", with or without a student number.
    return forms::PaintedPages{Text(kTitle).arg(classNo, period), forms::Today(),
                               paper::Painting(std::move(printed))};
}

support::CardHead frmreportcards::StoredHead() const {
    const reports::CardSettings stored = reports::StoredCardSettings();
    return {stored.schoolName, stored.remarkCaption};
}

// The register cards store their heading in the same settings, so a change made in either window
// reaches both.
void frmreportcards::StoreHead(const support::CardHead& head) {
    reports::StoreCardSettings({head.schoolName, head.remarkCaption});
}

QStringList frmreportcards::BoundStatements() { return reports::CardStatements(); }

}  // namespace screens
