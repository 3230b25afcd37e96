// The controls that choose a screen's mode: a row of tab labels, or a row of option buttons.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace forms {
class Form;
class Label;
class OptionButton;
class Panel;
}  // namespace forms

namespace screens::support {

// Choosing mode k sets the window caption to the title, "->" and the mode's caption without
// its outer blanks, paints every mode control in the idle colour and then control k in the
// chosen one, and shows panel k alone (on screens with panels). The chosen control is the
// screen's record of its mode.
class ModeStrip : public QObject {
    Q_OBJECT
  public:
    // Tab labels: light grey, the chosen one white.
    ModeStrip(forms::Form* window, QString title, const std::vector<forms::Label*>& tabs,
              std::vector<forms::Panel*> panels = {});
    // Option buttons, in the colours given.
    ModeStrip(forms::Form* window, QString title, const std::vector<forms::OptionButton*>& options,
              std::vector<forms::Panel*> panels, QColor idle, QColor chosen);

    // Moves every panel onto the place of the first, so they lie on top of each other.
    void StackPanels();
    // The convention alone, without the screen's own work (loading uses this).
    void Choose(int index);
    int Current() const { return current_; }
    bool IsCurrent(int index) const { return current_ == index; }

  Q_SIGNALS:
    // A click on mode k (an option button chosen from code counts), after Choose ran.
    void clicked(int index);

  private:
    struct Mode {
        std::function<QString()> caption;
        std::function<void(const QColor&)> paint;
    };
    ModeStrip(forms::Form* window, QString title, std::vector<forms::Panel*> panels, QColor idle,
              QColor chosen);
    void Clicked(int index);

    forms::Form* window_;
    QString title_;
    std::vector<Mode> modes_;
    std::vector<forms::Panel*> panels_;
    QColor idle_;
    QColor chosen_;
    int current_ = -1;
};

}  // namespace screens::support
