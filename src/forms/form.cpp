/*
 * Gives the screens their load step, sizes in twips and signals, and shows them as MDI children or
 * modal windows. Both ways of becoming visible lead through ensureLoaded(), and hiding emits
 * hidden(), on which ShowModal waits.
 */
#include "forms/form.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include "forms/backdrop.h"
#include "forms/units.h"

namespace forms {

Form::Form(QWidget* parent) : QWidget(parent) {
    // The screens repaint hover marks when the pointer crosses the bare window.
    setMouseTracking(true);
}

void Form::setClientSize(int widthTwips, int heightTwips) {
    setFixedSize(Twips(widthTwips), Twips(heightTwips));
}

void Form::setBackColor(const QColor& color) { SetSurfaceColor(this, color); }

void Form::ensureLoaded() {
    if (loaded_) return;
    // Set before load() runs, so a load step that shows the form or asks for loading again does
    // not start a second one.
    loaded_ = true;
    load();
}

void Form::setVisible(bool visible) {
    // The load step runs before the window is visible, as the screens expect.
    if (visible) ensureLoaded();
    QWidget::setVisible(visible);
}

void Form::showEvent(QShowEvent* event) {
    ensureLoaded();  // shown along with a parent, not by show()
    QWidget::showEvent(event);
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT hidden();
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every screen keeps the welcome panel behind it.
    SendBackdropToBack();
    Q_EMIT resized();
}

void Form::mouseMoveEvent(QMouseEvent* event) {
    // Accepted so that the move does not travel on to the parent widget.
    event->accept();
    Q_EMIT mouseMoved();
}

QMdiSubWindow* ShowMdiChild(QMdiArea* area, Form* form, int leftTwips, int topTwips) {
    // Once added to an area, a form has its QMdiSubWindow as parent, which is how a second call
    // recognises it.
    if (auto* existing = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        existing && existing->mdiArea() == area) {
        existing->showNormal();
        area->setActiveSubWindow(existing);
        return existing;
    }
    // Loading comes first because it may set the caption and the size that adjustSize() below fits
    // the frame to.
    form->ensureLoaded();
    const Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowCloseButtonHint;
    QMdiSubWindow* sub = area->addSubWindow(form, flags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(form->windowIcon());
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    // Both values must be given: with -1 and 300 the area places the window itself.
    if (leftTwips >= 0 && topTwips >= 0) MoveTwips(sub, leftTwips, topTwips);
    sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}

void ShowModal(Form* form) {
    QEventLoop loop;
    QObject::connect(form, &Form::hidden, &loop, &QEventLoop::quit);
    // A form deleted while shown may never emit hidden(), and the loop would then not end.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    // The form may already have hidden itself while being shown. A quit() before exec() has no
    // effect, so entering the loop then would wait for a signal that has passed.
    if (form->isVisible()) loop.exec();
}

}  // namespace forms
