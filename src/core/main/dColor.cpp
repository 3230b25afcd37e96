#include "core/main/dColor.h"

#include <cmath>

#include "base/text.h"
#include "core/pictures.h"
#include "forms/label.h"
#include "forms/palette.h"
#include "forms/panel.h"
#include "forms/units.h"

namespace core {

namespace {

constexpr int kTickMs = 40;
constexpr int kStepTwips = 50;
constexpr int kBannerMarginTwips = 100;
constexpr double kBannerPointSize = 12;
constexpr auto kWelcome = "欢迎进入";
constexpr auto kProgramName = "Quillon";
constexpr auto kSpacing = "      ";  // six blanks between every two characters

QString BannerCaption() {
    QStringList characters;
    for (const QChar c : base::Text(kWelcome) + base::Text(kProgramName)) characters << QString(c);
    return characters.join(base::Text(kSpacing));
}

}  // namespace

dColor::dColor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dColor"));
    // A backdrop takes no mouse or keyboard input. Disabling it would do that too, but Qt then
    // paints its pictures greyed out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(forms::Twips(4680), forms::Twips(3090));

    Image1 = new forms::Image(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setImage(WelcomeBackground());
    Image1->setStretch(true);
    forms::SetTwipsGeometry(Image1, 0, 0, 2415, 1455);

    Image2 = new forms::Image(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setImage(WelcomeEmblem());
    forms::SetTwipsGeometry(Image2, 3240, 0, 1380, 1365);

    Label1 = new forms::Label(QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTransparent(true);
    Label1->setText(BannerCaption());
    forms::SetTwipsGeometry(Label1, 0, 2640, 4305, 420);

    // Loading: the banner's colour, size and width follow its text; the scroll starts at the
    // small picture's left edge.
    Label1->setForeColor(forms::LayoutColor(forms::kHighlightText));
    forms::SetFontSize(Label1, kBannerPointSize);
    Label1->setAutoSize(true);
    offset_ = RestartOffset();

    Timer1 = new QTimer(this);
    Timer1->setInterval(kTickMs);
    connect(Timer1, &QTimer::timeout, this, &dColor::Tick);
    Timer1->start();
}

double dColor::BannerWidthTwips() const { return forms::PixelsToTwips(Label1->width()); }
double dColor::WidthTwips() const { return forms::PixelsToTwips(width()); }
double dColor::HeightTwips() const { return forms::PixelsToTwips(height()); }

void dColor::SetSizeTwips(double width, double height) {
    resize(forms::Twips(width), forms::Twips(height));
}

qint32 dColor::RestartOffset() const {
    return static_cast<qint32>(std::lround(forms::PixelsToTwips(Image2->width())));
}

void dColor::Tick() {
    offset_ += kStepTwips;
    bannerLeft_ = WidthTwips() - offset_;
    PlaceBanner();
    // Only once the banner has left the panel entirely on the left does it start again.
    if (offset_ > BannerWidthTwips() + WidthTwips()) offset_ = RestartOffset();
}

void dColor::PlaceBanner() { Label1->move(forms::Twips(bannerLeft_), Label1->y()); }

void dColor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double width = WidthTwips();
    const double height = HeightTwips();
    Image1->setGeometry(0, 0, forms::Twips(width), forms::Twips(height));
    Image2->move(forms::Twips(width - forms::PixelsToTwips(Image2->width())),
                 forms::Twips(height - forms::PixelsToTwips(Image2->height())));
    const double bannerTop = height - forms::PixelsToTwips(Label1->height()) - kBannerMarginTwips;
    Label1->move(Label1->x(), forms::Twips(bannerTop));
}

}  // namespace core
