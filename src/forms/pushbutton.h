// Push button.
#pragma once

#include <QPushButton>

namespace forms {

// A QPushButton that Enter clicks too, as Space does, once the focus is on it (the windows
// move the focus onto their buttons with Enter). Disabled, it raises no click.
class PushButton : public QPushButton {
    Q_OBJECT
  public:
    explicit PushButton(const QString& caption = QString(), QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace forms
