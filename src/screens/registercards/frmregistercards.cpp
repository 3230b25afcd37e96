/*
 * Turns a chosen class or a typed student number into one printable document of register cards.
 * The inherited window supplies the inputs and buttons; Pages() reads the cards through Reader(),
 * prints each with the stored settings and hands them on as one painting. It returns nothing when
 * no cards can be made. StoredHead() and StoreHead() carry the school name and remark caption to
 * and from those settings.
 */
#include "screens/registercards/frmregistercards.h"

#include <memory>

#include "forms/combobox.h"
#include "forms/keyboard.h"
#include "forms/printing.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "paper/cardpages.h"
#include "reports/cards.h"
#include "support/windows.h"

namespace screens {

namespace {

constexpr auto kName = "frmregistercards";
constexpr auto kCaption = "打印学籍卡";
constexpr auto kNoChoice = "请选择班级或输入学号!";
constexpr auto kNoStudent = "没有学号为 %1 的学生!";
constexpr auto kEmptyClass = "这个班级没有学生!";
constexpr auto kTitle = "学籍卡 %1";

}  // namespace

frmregistercards::frmregistercards(QWidget* parent)
    : support::CardsWindow({kName, kCaption, 5520, 1920}, parent, 240) {
    forms::SetTabOrder({cboClass, txtStudent, cmdSettings, cmdPreview, cmdPdf});
}

frmregistercards* frmregistercards::Open(QMdiArea* workspace) {
    return support::ShowOnce<frmregistercards>(workspace, 45, 435);
}

void frmregistercards::loadScreen() {
    support::CardsWindow::loadScreen();
    cboClass->setFocus();
}

std::optional<forms::PaintedPages> frmregistercards::Pages() {
    const QString classNo = ChosenClass();
    const QString student = ChosenStudent();
    if (classNo.isEmpty() && student.isEmpty()) {
        Hint(Text(kNoChoice));
        cboClass->setFocus();
        return std::nullopt;
    }
    // A student number typed is that student's card, whichever class the list shows.
    const auto cards = reports::RegisterCards({classNo, student}, Reader());
    // No value is kept apart from an empty list: it ends here without a hint, while an empty list
    // is explained below.
    if (!cards) return std::nullopt;
    if (cards->empty()) {
        Hint(student.isEmpty() ? Text(kEmptyClass) : Text(kNoStudent).arg(student));
        return std::nullopt;
    }
    // Read once before the loop, so that every card of the document carries the same settings.
    const reports::CardSettings settings = reports::StoredCardSettings();
    std::vector<reports::PrintedCard> printed;
    for (const reports::RegisterCard& card : *cards)
        printed.push_back(reports::PrintRegisterCard(card, settings));
    // The title follows the typed number first: class 0301 with student 12 gives "学籍卡 12", and
    // class 0301 alone gives "学籍卡 0301".
    return forms::PaintedPages{Text(kTitle).arg(student.isEmpty() ? classNo : student),
                               forms::Today(), paper::Painting(std::move(printed))};
}

support::CardHead frmregistercards::StoredHead() const {
    const reports::CardSettings stored = reports::StoredCardSettings();
    return {stored.schoolName, stored.remarkCaption};
}

void frmregistercards::StoreHead(const support::CardHead& head) {
    reports::StoreCardSettings({head.schoolName, head.remarkCaption});
}

QStringList frmregistercards::BoundStatements() { return reports::CardStatements(); }

}  // namespace screens
