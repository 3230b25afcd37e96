// Option button.
#pragma once

#include <QRadioButton>

namespace forms {

// A QRadioButton whose clicked() is raised whenever it becomes chosen, also from code
// (setChecked emits no clicked in Qt). Connect to OptionButton::clicked.
class OptionButton : public QRadioButton {
    Q_OBJECT
  public:
    explicit OptionButton(const QString& caption = QString(), QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    // Unlike setChecked, also clears the chosen button of a group.
    void setValue(bool chosen);

    void setBackColor(const QColor& color);

  Q_SIGNALS:
    void clicked();

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

}  // namespace forms
