#include "forms/statusbar.h"

#include <QLabel>

namespace forms {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), panel_(new QLabel(this)) {
    // A permanent widget stays in place while a temporary message is shown.
    addPermanentWidget(panel_, 1);
    setSizeGripEnabled(false);
}

QString StatusBar::panelText() const { return panel_->text(); }

void StatusBar::setPanelText(const QString& text) { panel_->setText(text); }

}  // namespace forms
