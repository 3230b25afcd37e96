// Label.
#pragma once

#include <QLabel>

namespace forms {

// A QLabel with the label's events, clicked() and mouseMove(), also while its background is
// transparent. Like the windows' labels, it is opaque unless made transparent.
// Qt stacks siblings in the order they were created, and a label does not sit below the boxes
// by itself: create a label used as a frame before the controls it encloses, or lower() it.
class Label : public QLabel {
    Q_OBJECT
  public:
    explicit Label(const QString& caption = QString(), QWidget* parent = nullptr);

    // Hides QLabel::setText to keep an auto-sized label fitted to its text.
    void setText(const QString& caption);

    void setBackColor(const QColor& color);
    void setForeColor(const QColor& color);
    void setTransparent(bool transparent);
    bool isTransparent() const { return transparent_; }

    // A single line around the label.
    void setBorder(bool on);

    // Keeps the label sized to fit its text (single line).
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

  Q_SIGNALS:
    void clicked();
    void mouseMove();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();
    void placeText();

    bool transparent_ = false;
    bool autoSize_ = false;
};

}  // namespace forms
