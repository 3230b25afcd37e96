// Containers and pictures: the picture box used as a panel, the frame, the image.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

namespace forms {

// A picture box used as a panel: its children are placed in twips from its top-left corner.
// Disabled (setEnabled(false)), it still shows its boxes, but they take no input.
class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* parent = nullptr);

    // A sunken single border, as a picture box has unless told otherwise.
    void setBorder(bool on);
    void setBackColor(const QColor& color);

  protected:
    void changeEvent(QEvent* event) override;
};

// A frame: a group box with a caption, or with neither border nor caption.
class Frame : public QGroupBox {
    Q_OBJECT
  public:
    explicit Frame(const QString& caption = QString(), QWidget* parent = nullptr);

    void setBorder(bool on);
    bool border() const { return border_; }
    void setBackColor(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool border_ = true;
};

// An image: a picture at its own size, or stretched to the image's size.
class Image : public QLabel {
    Q_OBJECT
  public:
    explicit Image(QWidget* parent = nullptr);

    void setImage(const QPixmap& picture);
    // Stretched, the picture fills the image; otherwise the image takes the picture's size.
    void setStretch(bool on);
    bool stretch() const { return hasScaledContents(); }

  private:
    void fit();
};

// Shows a panel and paints it, with everything on it, before returning. A notice shown at the
// start of a long piece of work needs this: the work keeps the event loop from running, and
// the loop is where a shown panel would otherwise be painted.
void ShowPainted(QWidget* panel);

}  // namespace forms
