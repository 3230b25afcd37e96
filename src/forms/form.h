// The window every screen and dialog derives from, and the ways to show it.
#pragma once

#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace forms {

// A window in the screens' terms: caption (windowTitle), client size in twips, background
// colour, a load step that runs once before the window is first shown, and signals for its
// resize and for the mouse moving over its own surface (not over a control).
class Form : public QWidget {
    Q_OBJECT
  public:
    explicit Form(QWidget* parent = nullptr);

    // Fixes the size of the window's client area; the frame comes on top.
    void setClientSize(int widthTwips, int heightTwips);
    void setBackColor(const QColor& color);

    // Runs load() unless it has run already. Showing the window does this first.
    void ensureLoaded();
    void setVisible(bool visible) override;
    bool isLoaded() const { return loaded_; }

  Q_SIGNALS:
    void resized();
    void mouseMoved();
    void hidden();

  protected:
    // The screen's loading: fill lists, set the caption, choose the first tab.
    virtual void load() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    bool loaded_ = false;
};

// Shows the form as a child window of the area: fixed size, no maximise button, deleted when
// the operator closes it, its title following the form's caption. A form that is already a
// child of the area is brought to the front instead. Left and top in twips, or -1 for the
// area's own placement.
QMdiSubWindow* ShowMdiChild(QMdiArea* area, Form* form, int leftTwips = -1, int topTwips = -1);

// Shows the form as an application-modal window and returns once it hides itself.
void ShowModal(Form* form);

}  // namespace forms
