/*
 * Turns a row of tabs or option buttons into a mode switch for a window. The public constructors
 * reduce their controls to pairs of closures, one reading the caption and one painting the
 * background, so choosing a mode need not know the control's type. A click goes through Clicked,
 * which switches title, colours and panels before it emits the index; a direct call to Choose
 * switches without the signal.
 */
#include "screens/support/modes.h"

#include "core/forms/form.h"
#include "core/forms/label.h"
#include "core/forms/optionbutton.h"
#include "core/forms/palette.h"
#include "core/forms/panel.h"
#include "core/forms/units.h"
#include "screens/support/text.h"
#include "shared/text.h"

namespace screens::support {

namespace {

constexpr auto kSeparator = "->";

}  // namespace

ModeStrip::ModeStrip(forms::Form* window, QString title, std::vector<forms::Panel*> panels,
                     QColor idle, QColor chosen)
    : QObject(window),
      window_(window),
      title_(std::move(title)),
      panels_(std::move(panels)),
      idle_(idle),
      chosen_(chosen) {}

ModeStrip::ModeStrip(forms::Form* window, QString title, const std::vector<forms::Label*>& tabs,
                     std::vector<forms::Panel*> panels)
    : ModeStrip(window, std::move(title), std::move(panels), forms::VbColor(forms::kLightGrey),
                forms::VbColor(forms::kWhite)) {
    for (forms::Label* tab : tabs) {
        const int index = static_cast<int>(modes_.size());
        // The index is taken before the push, so the first tab gets 0 and the second 1. The same
        // number picks the panel, so tabs and panels must be passed in matching order.
        modes_.push_back({[tab] { return tab->text(); },
                          [tab](const QColor& color) { tab->setBackColor(color); }});
        connect(tab, &forms::Label::clicked, this, [this, index] { Clicked(index); });
    }
}

ModeStrip::ModeStrip(forms::Form* window, QString title,
                     const std::vector<forms::OptionButton*>& options,
                     std::vector<forms::Panel*> panels, QColor idle, QColor chosen)
    : ModeStrip(window, std::move(title), std::move(panels), idle, chosen) {
    for (forms::OptionButton* option : options) {
        const int index = static_cast<int>(modes_.size());
        modes_.push_back({[option] { return option->text(); },
                          [option](const QColor& color) { option->setBackColor(color); }});
        connect(option, &forms::OptionButton::clicked, this, [this, index] { Clicked(index); });
    }
}

void ModeStrip::StackPanels() {
    if (panels_.empty()) return;
    for (forms::Panel* panel : panels_) panel->move(panels_.front()->pos());
}

void ModeStrip::Choose(int index) {
    // An index outside the modes throws here, before the window has changed.
    const Mode& mode = modes_.at(static_cast<size_t>(index));
    window_->setWindowTitle(title_ + Text(kSeparator) + shared::TrimBlanks(mode.caption()));
    for (const Mode& each : modes_) each.paint(idle_);
    mode.paint(chosen_);
    for (forms::Panel* panel : panels_) panel->setVisible(false);
    // A strip may have no panels; otherwise it needs one for each mode, or at() throws with all of
    // them already hidden.
    if (!panels_.empty()) panels_.at(static_cast<size_t>(index))->setVisible(true);
    current_ = index;
}

void ModeStrip::Clicked(int index) {
    Choose(index);
    Q_EMIT clicked(index);
}

}  // namespace screens::support
