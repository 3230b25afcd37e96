// List box.
#pragma once

#include <QListWidget>

namespace forms {

// A single-choice QListWidget with the list box's events: clicked() for a pick by the
// operator (mouse or keys) and for every setListIndex() from code; keyDown(keyCode).
// Connect to these, not to QListWidget's own signals.
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr);

    // addItem(text) (Qt's own) appends; the list keeps the order of adding.
    QString itemText(int index) const;

    // The selected item, -1 while none is. Qt's current row is not enough: the focus makes
    // a row current without selecting it.
    int listIndex() const;
    void setListIndex(int index);

    // The selected item, or the empty text.
    QString text() const;

    void setBackColor(const QColor& color);

  Q_SIGNALS:
    void clicked();
    void keyDown(int& keyCode);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace forms
