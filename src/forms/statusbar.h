// Status bar with one panel.
#pragma once

#include <QStatusBar>

class QLabel;

namespace forms {

// A status bar whose one panel keeps its text. QStatusBar::showMessage would not do: the
// status tips of menus and toolbars replace that message and clear it again.
class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);

    QString panelText() const;
    void setPanelText(const QString& text);

  private:
    QLabel* panel_;
};

}  // namespace forms
