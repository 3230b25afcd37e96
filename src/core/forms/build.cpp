/*
 * Makes title labels, tab labels and buttons in one call each, so that screens give only the
 * parent, name, caption and place in twips. The parent owns what is returned.
 */
#include "core/forms/build.h"

#include "core/forms/label.h"
#include "core/forms/pushbutton.h"

namespace forms {
namespace {

constexpr quint32 kTabGrey = 0x00E0E0E0;
// The high bit marks a system colour and the low byte is its index, here 8 and 13, whereas
// kTabGrey is a plain colour.
constexpr quint32 kWindowText = 0x80000008;
constexpr quint32 kHighlight = 0x8000000D;

QString Song() { return QStringLiteral("宋体"); }

}  // namespace

Label* TitleLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height, double pointSize) {
    auto* label = new Label(QString(), parent);
    label->setObjectName(name);
    label->setText(caption);
    label->setBorder(true);
    label->setTransparent(true);
    label->setForeColor(VbColor(kHighlight));
    label->setFont(VbFont(Song(), pointSize));
    SetTwipsGeometry(label, left, top, width, height);
    return label;
}

// Unlike a title, a tab is opaque and is given no font here, so it keeps the one Label starts
// with.
Label* TabLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                int width, int height) {
    auto* tab = new Label(QString(), parent);
    tab->setObjectName(name);
    tab->setText(caption);
    tab->setBackColor(VbColor(kTabGrey));
    tab->setForeColor(VbColor(kWindowText));
    tab->setBorder(true);
    SetTwipsGeometry(tab, left, top, width, height);
    return tab;
}

// The font size is fixed at 9 points, so a larger button does not get larger text.
PushButton* ActionButton(QWidget* parent, const QString& name, const QString& caption, int left,
                         int top, int width, int height) {
    auto* button = new PushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(VbFont(Song(), 9));
    SetTwipsGeometry(button, left, top, width, height);
    return button;
}

}  // namespace forms
