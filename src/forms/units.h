// Twips, colours and fonts as the screens give them.
//
// Every position and size of a window's layout is written in twips (1/1440 inch), every colour
// as &H00BBGGRR& or as a system colour &H800000nn&, every font by its Chinese family name.
// These helpers turn them into Qt's pixels, QColor and QFont in one place.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace forms {

// Twips to pixels at the screen's logical DPI: 15 twips a pixel at 96 DPI.
int Twips(double twips);
double PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);

void SetTwipsGeometry(QWidget* widget, int left, int top, int width, int height);
void MoveTwips(QWidget* widget, int left, int top);
void SetTwipsHeight(QWidget* widget, int height);
int TwipsHeight(const QWidget* widget);

// &H00BBGGRR& (the low byte is red) or a system colour &H800000nn&, read from the palette.
QColor LayoutColor(quint32 value);

// Paints a control's background (window, base and button roles, so that boxes, lists and
// buttons all take it) or its text.
void SetBackColor(QWidget* widget, const QColor& color);
// The surface of a window, panel or frame: only the window role, since Qt hands a parent's
// palette down to its children, and the boxes, lists and grids inside keep their own colour.
void SetSurfaceColor(QWidget* widget, const QColor& color);
void SetForeColor(QWidget* widget, const QColor& color);

// Maps the Windows family names the windows ask for ("宋体", "楷体_GB2312") onto the Song and
// Kai faces installed here (part of InstallProgramLook).
void InstallFontSubstitutions();
QFont LayoutFont(const QString& family, double pointSize, bool bold = false);
// The same for a face named by a UTF-8 constant (kSong, kKai).
QFont LayoutFont(const char* family, double pointSize, bool bold = false);
void SetFontSize(QWidget* widget, double pointSize);

}  // namespace forms
