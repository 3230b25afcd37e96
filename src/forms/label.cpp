#include "forms/label.h"

#include <QMouseEvent>

#include "forms/units.h"

namespace forms {

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setMouseTracking(true);
    setAutoFillBackground(true);
    placeText();
}

void Label::setText(const QString& caption) {
    QLabel::setText(caption);
    fit();
}

void Label::setBackColor(const QColor& color) {
    SetBackColor(this, color);
    setAutoFillBackground(!transparent_);
}

void Label::setForeColor(const QColor& color) { SetForeColor(this, color); }

void Label::setTransparent(bool transparent) {
    transparent_ = transparent;
    setAutoFillBackground(!transparent);
}

void Label::setBorder(bool on) {
    setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    setLineWidth(1);
    fit();
}

void Label::setAutoSize(bool on) {
    autoSize_ = on;
    fit();
}

void Label::fit() {
    if (autoSize_) resize(sizeHint());
}

void Label::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Label::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT mouseMove();
    // Accepted, so the window under the label does not take the move for one over itself;
    // after the handler, since a handler that repaints the label clears the flag again.
    event->accept();
}

void Label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    placeText();
}

// The windows' labels write their caption from the top left corner, where QLabel would centre
// it vertically. The Chinese faces here draw lower in their line than the ones the layouts were
// made for, so a label only about one line high centres its line instead: written from the
// top, the bottom of every character would fall below its edge.
void Label::placeText() {
    const bool roomForTwoLines = contentsRect().height() >= 2 * fontMetrics().height();
    setAlignment(Qt::AlignLeft | (roomForTwoLines ? Qt::AlignTop : Qt::AlignVCenter));
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fit();
        placeText();
    }
}

}  // namespace forms
