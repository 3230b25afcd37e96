#pragma once

#include <QTimer>
#include <QWidget>

namespace forms {
class Image;
class Label;
}  // namespace forms

namespace core {

// The welcome panel: a borderless backdrop behind the screens with two pictures and a banner
// that scrolls from right to left along its bottom edge, 50 twips every 40 ms.
class dColor : public QWidget {
    Q_OBJECT

  public:
    explicit dColor(QWidget* parent = nullptr);

    // The banner offset: twips from the panel's right edge back to the banner's left edge.
    qint32 BannerOffset() const { return offset_; }
    double BannerLeftTwips() const { return bannerLeft_; }
    double BannerWidthTwips() const;
    double WidthTwips() const;
    double HeightTwips() const;
    void SetSizeTwips(double width, double height);

    // One tick of Timer1 (public so tests can step the banner).
    void Tick();

    forms::Label* Label1;
    forms::Image* Image1;
    forms::Image* Image2;
    QTimer* Timer1;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    qint32 RestartOffset() const;
    void PlaceBanner();

    qint32 offset_ = 0;
    double bannerLeft_ = 0;
};

}  // namespace core
