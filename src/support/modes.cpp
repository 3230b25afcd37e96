/*
 * Drives a row of mode controls of either kind through two stored functions per control, one
 * reading its caption and one painting it. The public constructors hand the common fields to the
 * private one, then add a mode for each control and connect its click with its index. A click runs
 * Choose and then emits clicked, while a direct call of Choose emits nothing.
 */
#include "support/modes.h"

#include "base/text.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/units.h"

namespace screens::support {

using base::Text;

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
    : ModeStrip(window, std::move(title), std::move(panels), forms::LayoutColor(forms::kLightGrey),
                forms::LayoutColor(forms::kWhite)) {
    for (forms::Label* tab : tabs) {
        // The size before the push is the new mode's index: the first control gets 0, the third 2.
        // Panels are matched by the same position, so both lists must be in the same order.
        const int index = static_cast<int>(modes_.size());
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
    // An index outside the modes throws here, before anything on the window has changed; -1 does
    // too, since the cast makes it a huge number.
    const Mode& mode = modes_.at(static_cast<size_t>(index));
    window_->setWindowTitle(title_ + Text(kSeparator) + base::TrimBlanks(mode.caption()));
    for (const Mode& each : modes_) each.paint(idle_);
    mode.paint(chosen_);
    for (forms::Panel* panel : panels_) panel->setVisible(false);
    // A screen with panels needs one for each mode, as the index is checked against their count
    // too.
    if (!panels_.empty()) panels_.at(static_cast<size_t>(index))->setVisible(true);
    current_ = index;
}

void ModeStrip::Clicked(int index) {
    Choose(index);
    Q_EMIT clicked(index);
}

}  // namespace screens::support
