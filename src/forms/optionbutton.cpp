#include "forms/optionbutton.h"

#include <QMouseEvent>

#include "forms/units.h"

namespace forms {

OptionButton::OptionButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) Q_EMIT clicked();
    });
}

void OptionButton::setValue(bool chosen) {
    if (chosen || !autoExclusive()) {
        setChecked(chosen);
        return;
    }
    // Qt refuses to clear the chosen button of an exclusive group.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void OptionButton::mouseMoveEvent(QMouseEvent* event) {
    QRadioButton::mouseMoveEvent(event);
    // Qt passes a move it does not need on to the window, which would take it for a move over
    // its own surface.
    event->accept();
}

void OptionButton::setBackColor(const QColor& color) { SetBackColor(this, color); }

}  // namespace forms
