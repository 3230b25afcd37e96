#include "forms/listbox.h"

#include <QKeyEvent>
#include <QPointer>

#include "forms/keyboard.h"
#include "forms/units.h"

namespace forms {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    connect(this, &QAbstractItemView::clicked, this, [this] { Q_EMIT clicked(); });
}

QString ListBox::itemText(int index) const {
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

int ListBox::listIndex() const {
    const QListWidgetItem* it = currentItem();
    return it && it->isSelected() ? currentRow() : -1;
}

void ListBox::setListIndex(int index) {
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(index);
    }
    Q_EMIT clicked();
}

QString ListBox::text() const { return itemText(listIndex()); }

void ListBox::setBackColor(const QColor& color) { SetBackColor(this, color); }

void ListBox::keyPressEvent(QKeyEvent* event) {
    const QPointer<ListBox> self(this);
    int keyCode = KeyDownCode(*event);
    if (keyCode != 0) Q_EMIT keyDown(keyCode);
    if (!self) return;
    const int before = listIndex();
    // With nothing chosen, the first arrow key chooses the first item. Qt has made a row
    // current on focus already and would move on from it, skipping that item.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && before < 0 && count() > 0) {
        setListIndex(0);
        return;
    }
    QListWidget::keyPressEvent(event);
    if (self && listIndex() != before) Q_EMIT clicked();
}

}  // namespace forms
