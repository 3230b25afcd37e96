// The row of tab labels that chooses a screen's mode.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace forms {

class Form;
class Label;
class Panel;

// Tab labels whose captions begin with blanks ("  添   加"), and on some screens one stacked
// panel per tab. Choosing tab k sets the window caption to the title, "->" and the tab's
// caption without its outer blanks, paints every tab light grey and then tab k white, and
// shows panel k alone. The white tab is the screen's record of its mode.
class TabStrip : public QObject {
    Q_OBJECT
public:
    TabStrip(Form* window, QString title, std::vector<Label*> tabs,
             std::vector<Panel*> panels = {});

    // Moves every panel onto the place of the first, so they lie on top of each other.
    void StackPanels();
    // The convention alone, without the screen's own work (loading uses this).
    void Choose(int index);
    int Current() const { return current_; }
    bool IsCurrent(int index) const { return current_ == index; }

Q_SIGNALS:
    // A click on tab k, after the convention ran; the screen adds its own work.
    void clicked(int index);

private:
    Form* window_;
    QString title_;
    std::vector<Label*> tabs_;
    std::vector<Panel*> panels_;
    int current_ = -1;
};

}  // namespace forms
