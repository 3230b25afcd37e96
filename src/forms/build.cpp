/*
 * Builds the labels, entry boxes and buttons of the screens as children of the given parent, which
 * deletes them with itself; callers need the returned pointer only for further changes. Plain
 * labels and entry boxes go through Place, while the others set name and geometry themselves.
 */
#include "forms/build.h"

#include "forms/label.h"
#include "forms/palette.h"
#include "forms/pushbutton.h"

namespace forms {

Label* PlainLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height) {
    auto* label = Place<Label>(parent, name, left, top, width, height, caption);
    label->setTransparent(true);
    return label;
}

TextBox* EntryBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                  int maxLength, TextBox::Kind kind) {
    // TextBox takes its parent first, so Place passes the parent and then `kind` to the
    // constructor.
    auto* box = Place<TextBox>(parent, name, left, top, width, height, kind);
    box->setMaxLength(maxLength);
    box->setBackColor(LayoutColor(kHighlightText));
    return box;
}

Label* TitleLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height, double pointSize) {
    auto* label = new Label(QString(), parent);
    label->setObjectName(name);
    label->setText(caption);
    label->setBorder(true);
    label->setTransparent(true);
    label->setForeColor(LayoutColor(kHighlight));
    // `pointSize` changes only the font; the box keeps the given height, so a larger size needs a
    // taller one from the caller.
    label->setFont(LayoutFont(kSong, pointSize));
    SetTwipsGeometry(label, left, top, width, height);
    return label;
}

Label* TabLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                int width, int height) {
    auto* tab = new Label(QString(), parent);
    tab->setObjectName(name);
    tab->setText(caption);
    // A tab is filled, not see-through, because its back colour tells the chosen tab from the
    // rest.
    tab->setBackColor(LayoutColor(kLightGrey));
    tab->setForeColor(LayoutColor(kWindowText));
    tab->setBorder(true);
    SetTwipsGeometry(tab, left, top, width, height);
    return tab;
}

PushButton* ActionButton(QWidget* parent, const QString& name, const QString& caption, int left,
                         int top, int width, int height) {
    auto* button = new PushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(LayoutFont(kSong, 9));
    SetTwipsGeometry(button, left, top, width, height);
    return button;
}

}  // namespace forms
