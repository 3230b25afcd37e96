#include "forms/units.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <array>
#include <cmath>

#include "base/text.h"
#include "forms/palette.h"

namespace forms {
namespace {

constexpr double kTwipsPerInch = 1440.0;

double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// The system colours by their index (the low byte of &H800000nn&). The palette has no
// application-workspace role; that one is the grey Windows paints behind MDI children.
QColor SystemColor(unsigned index) {
    using R = QPalette::ColorRole;
    static constexpr std::array<R, 25> kRoles = {
        R::Button,           // 0x00 scroll bars
        R::Dark,             // 0x01 desktop
        R::Highlight,        // 0x02 active title bar
        R::Mid,              // 0x03 inactive title bar
        R::Button,           // 0x04 menu bar
        R::Base,             // 0x05 window background
        R::Shadow,           // 0x06 window frame
        R::WindowText,       // 0x07 menu text
        R::Text,             // 0x08 window text
        R::HighlightedText,  // 0x09 title-bar text
        R::Window,           // 0x0A active border
        R::Window,           // 0x0B inactive border
        R::NoRole,           // 0x0C application workspace, below
        R::Highlight,        // 0x0D highlight
        R::HighlightedText,  // 0x0E highlighted text
        R::Button,           // 0x0F button face
        R::Dark,             // 0x10 button shadow
        R::PlaceholderText,  // 0x11 grey text
        R::ButtonText,       // 0x12 button text
        R::Text,             // 0x13 inactive title-bar text
        R::Light,            // 0x14 button highlight
        R::Shadow,           // 0x15 3-D dark shadow
        R::Midlight,         // 0x16 3-D light
        R::ToolTipText,      // 0x17 tooltip text
        R::ToolTipBase,      // 0x18 tooltip background
    };
    if (index == 0x0C) return QColor(0xAB, 0xAB, 0xAB);
    const R role = index < kRoles.size() ? kRoles[index] : R::Window;
    return QGuiApplication::palette().color(QPalette::Active, role);
}

}  // namespace

int Twips(double twips) {
    return static_cast<int>(std::lround(twips * LogicalDpi() / kTwipsPerInch));
}

double PixelsToTwips(int pixels) { return pixels * kTwipsPerInch / LogicalDpi(); }

QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

void SetTwipsGeometry(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsRect(left, top, width, height));
}

void MoveTwips(QWidget* widget, int left, int top) { widget->move(Twips(left), Twips(top)); }

void SetTwipsHeight(QWidget* widget, int height) { widget->resize(widget->width(), Twips(height)); }

int TwipsHeight(const QWidget* widget) {
    return static_cast<int>(std::lround(PixelsToTwips(widget->height())));
}

QColor LayoutColor(quint32 value) {
    if (value & 0x80000000u) return SystemColor(value & 0xFFu);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void SetBackColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetSurfaceColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetForeColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
}

void InstallFontSubstitutions() {
    const QStringList song = {QStringLiteral("AR PL UMing CN"),
                              QStringLiteral("Noto Serif CJK SC")};
    const QStringList kai = {QStringLiteral("AR PL UKai CN")};
    for (const char* name : {kSong, "新宋体", "SimSun"}) {
        QFont::insertSubstitutions(base::Text(name), song);
    }
    for (const char* name : {kKai, "楷体", "KaiTi"}) {
        QFont::insertSubstitutions(base::Text(name), kai);
    }
}

QFont LayoutFont(const QString& family, double pointSize, bool bold) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont LayoutFont(const char* family, double pointSize, bool bold) {
    return LayoutFont(base::Text(family), pointSize, bold);
}

void SetFontSize(QWidget* widget, double pointSize) {
    QFont font = widget->font();
    font.setPointSizeF(pointSize);
    widget->setFont(font);
}

}  // namespace forms
