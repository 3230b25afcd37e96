#include "core/forms/panel.h"

#include "core/forms/units.h"

namespace forms {

Panel::Panel(QWidget* parent) : QFrame(parent) { setBorder(true); }

void Panel::setBorder(bool on) {
    setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(on ? 1 : 0);
}

void Panel::setBackColor(const QColor& color) { SetBackColor(this, color); }

Frame::Frame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void Frame::setBorder(bool on) {
    setFlat(!on);
    // A flat group box still draws a line under its title; a borderless frame shows nothing.
    setStyleSheet(on ? QString() : QStringLiteral("QGroupBox { border: none; margin: 0; }"));
}

void Frame::setBackColor(const QColor& color) { SetBackColor(this, color); }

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

}  // namespace forms
