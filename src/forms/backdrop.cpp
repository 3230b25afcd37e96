/*
 * Holds one guarded pointer to the backdrop panel; once the panel is destroyed, lowering it does
 * nothing.
 */
#include "forms/backdrop.h"

#include <QPointer>
#include <QWidget>

namespace forms {

namespace {

QPointer<QWidget>& Backdrop() {
    static QPointer<QWidget> panel;
    return panel;
}

}  // namespace

void SetBackdrop(QWidget* panel) { Backdrop() = panel; }

void SendBackdropToBack() {
    if (Backdrop()) Backdrop()->lower();
}

}  // namespace forms
