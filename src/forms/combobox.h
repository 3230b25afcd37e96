// Drop-down list (choose only).
#pragma once

#include <QComboBox>

namespace forms {

// A non-editable QComboBox whose click event is raised as the screens rely on: by a pick of
// the operator and by every setListIndex() from code, also for the index already chosen
// (Qt signals neither). Adding the first item chooses nothing (Qt would choose it, and signal).
// Connect to clicked(), not to QComboBox's index signals.
class ComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ComboBox(QWidget* parent = nullptr);

    // Appends an item; the list keeps the order of adding.
    void addItem(const QString& text);

    int listIndex() const { return currentIndex(); }
    void setListIndex(int index);

    // The chosen item, or the empty text.
    QString text() const { return currentText(); }

    void setBackColor(const QColor& color);

  Q_SIGNALS:
    void clicked();
    void keyDown(int& keyCode);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace forms
