#include "forms/panel.h"

#include <QEvent>

#include "forms/units.h"

namespace forms {

Panel::Panel(QWidget* parent) : QFrame(parent) { setBorder(true); }

void Panel::setBorder(bool on) {
    setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(on ? 1 : 0);
}

void Panel::setBackColor(const QColor& color) { SetSurfaceColor(this, color); }

// A disabled panel only stops input: its boxes keep their normal look, where Qt would grey
// out everything inside. The disabled colours are made the active ones for the whole panel.
void Panel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || isEnabled()) return;
    QPalette look = palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        look.setColor(QPalette::Disabled, r, look.color(QPalette::Active, r));
    }
    setPalette(look);
}

Frame::Frame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void Frame::setBorder(bool on) {
    border_ = on;
    update();
}

void Frame::paintEvent(QPaintEvent* event) {
    // Even a flat group box draws a line; a frame without border shows only its background.
    if (border_) QGroupBox::paintEvent(event);
}

void Frame::setBackColor(const QColor& color) { SetSurfaceColor(this, color); }

Image::Image(QWidget* parent) : QLabel(parent) {}

void Image::setImage(const QPixmap& picture) {
    setPixmap(picture);
    fit();
}

void Image::setStretch(bool on) {
    setScaledContents(on);
    fit();
}

void Image::fit() {
    if (!hasScaledContents() && !pixmap().isNull()) resize(pixmap().size());
}

void ShowPainted(QWidget* panel) {
    panel->show();
    // repaint() paints at once, runs no other event; a panel's repaint skips its opaque children.
    panel->repaint();
    for (QWidget* control : panel->findChildren<QWidget*>())
        if (control->isVisible()) control->repaint();
}

}  // namespace forms
