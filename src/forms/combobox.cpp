/*
 * Turns QComboBox's index handling into a single clicked() signal, raised once for a pick by the
 * operator and once for each setListIndex() call.
 */
#include "forms/combobox.h"

#include <QKeyEvent>
#include <QPointer>

#include "forms/keyboard.h"
#include "forms/units.h"

namespace forms {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Qt's activated covers every pick by the operator: mouse, arrow keys, typed letters.
    connect(this, &QComboBox::activated, this, [this] { Q_EMIT clicked(); });
}

void ComboBox::addItem(const QString& text) {
    const bool wasEmpty = count() == 0;
    QComboBox::addItem(text);
    // Qt has just made the first item current, so this takes the choice back; later additions
    // leave the operator's choice alone.
    if (wasEmpty) setCurrentIndex(-1);
}

void ComboBox::setListIndex(int index) {
    // This does not raise activated, so clicked() is emitted by hand and is not doubled.
    setCurrentIndex(index);
    Q_EMIT clicked();
}

void ComboBox::setBackColor(const QColor& color) { SetBackColor(this, color); }

void ComboBox::keyPressEvent(QKeyEvent* event) {
    // A keyDown handler may delete this box; the pointer is then null and the base class must not
    // be called.
    const QPointer<ComboBox> self(this);
    int keyCode = KeyDownCode(*event);
    if (keyCode != 0) Q_EMIT keyDown(keyCode);
    if (!self) return;
    QComboBox::keyPressEvent(event);
}

}  // namespace forms
