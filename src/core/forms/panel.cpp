/*
 * Thin Qt widgets: a sunken panel, a group box whose drawing can be switched off, and a picture
 * label that either scales its picture or takes its size.
 */
#include "core/forms/panel.h"

#include "core/forms/units.h"

namespace forms {

Panel::Panel(QWidget* parent) : QFrame(parent) { setBorder(true); }

void Panel::setBorder(bool on) {
    setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(on ? 1 : 0);
}

void Panel::setBackColor(const QColor& color) { SetSurfaceColor(this, color); }

Frame::Frame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void Frame::setBorder(bool on) {
    border_ = on;
    // Only paintEvent reads border_, so a repaint has to be requested.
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

// With stretching on, the label keeps its own size; a null picture changes nothing.
void Image::fit() {
    if (!hasScaledContents() && !pixmap().isNull()) resize(pixmap().size());
}

}  // namespace forms
