/*
 * Ties a row of clickable labels to the window's title, the tab colours and the stacked panels. A
 * click runs Choose before the signal goes out, so listeners find the mode already switched;
 * calling Choose directly emits nothing.
 */
#include "core/forms/tabs.h"

#include "base/blanks.h"
#include "core/forms/form.h"
#include "core/forms/label.h"
#include "core/forms/panel.h"
#include "core/forms/units.h"

namespace forms {

namespace {

constexpr quint32 kTabGrey = 0x00E0E0E0;
constexpr quint32 kTabWhite = 0x00FFFFFF;
constexpr auto kSeparator = "->";

}  // namespace

TabStrip::TabStrip(Form* window, QString title, std::vector<Label*> tabs,
                   std::vector<Panel*> panels)
    : QObject(window),
      window_(window),
      title_(std::move(title)),
      tabs_(std::move(tabs)),
      panels_(std::move(panels)) {
    for (size_t k = 0; k < tabs_.size(); ++k) {
        const int index = static_cast<int>(k);
        connect(tabs_[k], &Label::clicked, this, [this, index] {
            Choose(index);
            Q_EMIT clicked(index);
        });
    }
}

void TabStrip::StackPanels() {
    if (panels_.empty()) return;
    for (Panel* panel : panels_) panel->move(panels_.front()->pos());
}

// The index must be a valid position in tabs_, and in panels_ too unless that is empty.
void TabStrip::Choose(int index) {
    window_->setWindowTitle(title_ + QLatin1String(kSeparator) +
                            base::TrimBlanks(tabs_[static_cast<size_t>(index)]->text()));
    for (Label* tab : tabs_) tab->setBackColor(VbColor(kTabGrey));
    tabs_[static_cast<size_t>(index)]->setBackColor(VbColor(kTabWhite));
    // Hiding all of them first avoids relying on current_, which is -1 before the first choice.
    for (Panel* panel : panels_) panel->setVisible(false);
    if (!panels_.empty()) panels_[static_cast<size_t>(index)]->setVisible(true);
    current_ = index;
}

}  // namespace forms
